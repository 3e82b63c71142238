#!/usr/bin/env bash
# Stands in for a test suite that cannot run on this machine: says why, and reports itself
# skipped to ctest (exit status 77).
echo "skipped: $*"
exit 77
