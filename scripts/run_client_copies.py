"""The copies of the run's client: the client restarts itself as a new copy
(with "-r", after a log-in elsewhere, a lost network or too many
reconnections), a dial link or a companion starts a copy, and the README's
companion step restarts it by hand. A copy is a process running the run's
client program with the run's client folder as its TESSAROVAL_ROOT."""
import os

import rigproc


class ClientCopies:
    def __init__(self, program, root):
        self.program = program
        self.name = os.path.basename(program)[:15]
        self.root = root

    def is_copy(self, pid):
        # The name first (read without starting a program: this runs for
        # every process of the machine), the program file then.
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().rstrip("\n") != self.name:
                    return False
            exe = os.readlink("/proc/%d/exe" % pid)
        except OSError:
            return False
        if exe not in (self.program, self.program + " (deleted)") or not rigproc.running(pid):
            return False
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            return False
        return ("TESSAROVAL_ROOT=" + self.root).encode() in environ

    def pids(self):
        """Every copy's pid, the oldest first."""
        found = []
        for pid in rigproc.all_pids():
            if self.is_copy(pid):
                fields = rigproc.stat_fields(pid)
                if fields:
                    found.append((int(fields[19]), pid))
        return [pid for _, pid in sorted(found)]
