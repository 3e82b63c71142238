"""The tests' temporary users: made with a name and ids nobody has, and at the end only
what the test started as the user is ended, including what slipped out of its process
group; a process of someone else that runs with the same uid lives on."""

import os
import pwd
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import users  # noqa: E402
from harness.processes import wait_until  # noqa: E402


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] not in ("Z", "X")
    except OSError:
        return False


class TestUsers(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to create users")
        self.base = tempfile.mkdtemp(prefix="zp-users-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.base])

    def stranger(self, uid, gid):
        """A process with the given ids that no test user started: a stand-in for someone
        else's program on a uid used before."""
        p = subprocess.Popen(["sleep", "60"], user=uid, group=gid, extra_groups=[])
        self.addCleanup(p.wait)
        self.addCleanup(p.kill)
        return p

    def test_ids_in_use_by_a_process_or_an_account_are_passed_over(self):
        nobody = pwd.getpwnam("nobody")
        taken_by_process = users.ID_RANGE[0] + 7
        while not users.id_is_free(taken_by_process, set(), set()):
            taken_by_process += 1
        self.stranger(taken_by_process, nobody.pw_gid)
        self.assertTrue(wait_until(lambda: taken_by_process in users.running_ids()[0]))
        tried = [nobody.pw_uid, taken_by_process, taken_by_process + 1, taken_by_process + 2]
        with mock.patch.object(users, "candidate_ids", lambda: iter(tried)):
            user = users.User(self, self.base)
        self.assertNotIn(user.uid, (nobody.pw_uid, taken_by_process))
        entry = pwd.getpwnam(user.name)
        self.assertEqual((entry.pw_uid, entry.pw_gid), (user.uid, user.gid))
        other = users.User(self, self.base)
        self.assertNotEqual((other.name, other.uid), (user.name, user.uid))

    def test_remove_ends_what_the_test_started_and_nothing_else(self):
        user = users.User(None, self.base)
        # Started as the user, in its process group; and a grandchild that left the group
        # and its parent, as a daemon does.
        started = subprocess.Popen(["sleep", "60"], **user.popen_args())
        escaped = subprocess.run(["setsid", "-f", "sh", "-c", "echo $$; exec sleep 60 >/dev/null"], stdout=subprocess.PIPE,
                                 text=True, **user.popen_args())
        escaped_pid = int(escaped.stdout.split()[0])
        # Someone else's program that runs with the same uid (the uid was used before).
        other = self.stranger(user.uid, pwd.getpwnam("nobody").pw_gid)
        self.assertTrue(wait_until(lambda: alive(escaped_pid) and alive(other.pid)))
        self.assertEqual(set(user.processes()), {started.pid, escaped_pid})

        user.remove()
        started.wait(5)
        self.assertFalse(alive(escaped_pid))
        self.assertTrue(alive(other.pid), "a process the test did not start was ended")
        with self.assertRaises(KeyError):
            pwd.getpwnam(user.name)
        self.assertNotIn(user.name, open("/etc/group").read())


if __name__ == "__main__":
    unittest.main()
