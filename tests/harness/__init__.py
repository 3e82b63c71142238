"""What every Python suite and benchmark shares: pictures written through Pillow, a private
X server read back through the X protocol, the processes a test starts and what /proc says
about them, program directories, the saver's trace and unprivileged users.

A suite reaches it by putting tests/ on its path:  from harness.xserver import Xvfb"""
