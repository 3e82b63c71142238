"""The base of the test cases that start the program: what a case started ends with it,
and how a program ended is checked one way."""

import signal
import unittest


class ProgramCase(unittest.TestCase):
    def setUp(self):
        self.programs = []

    def started(self, program):
        """Keeps `program` (a harness.processes.Started) to be ended with the test."""
        self.programs.append(program)
        return program

    def end_programs(self):
        for p in self.programs:
            p.kill()

    def assertEnds(self, program, within=1.0, status=None):
        """Ends within `within` s with `status`: by default 0, or, once a termination signal
        was sent through send_signal, by that signal (re-raised after the clean-up)."""
        if status is None:
            status = -getattr(program, "signalled", 0)
        code = program.wait(timeout=within)
        self.assertIsNotNone(code, f"the program still runs {within} s later")
        self.assertEqual(code, status, program.output())

    def send_signal(self, program, sig=signal.SIGTERM):
        program.signalled = getattr(program, "signalled", 0) or sig
        program.proc.send_signal(sig)
