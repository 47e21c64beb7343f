"""The run's copy of the rig's CA, with the file swapped between the run's
look at it and its read, as a rig server taken over could swap it: the copy
holds what was looked at (one open, checked on its descriptor), or nothing;
never what was swapped in, and it never waits on what was swapped in.

  ca_copy_test.py <repository root>
"""
import multiprocessing
import os
import stat
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.join(ROOT, "tests", "rig"))
import run_client_files as files  # noqa: E402

ORIGINAL = b"-----BEGIN CERTIFICATE-----\nthe rig's own CA\n-----END CERTIFICATE-----\n"
SWAPPED = b"-----BEGIN CERTIFICATE-----\nan attacker's CA\n-----END CERTIFICATE-----\n"


def swap(path, kind, folder):
    os.unlink(path)
    if kind == "other-file":
        with open(path, "wb") as f:
            f.write(SWAPPED)
    elif kind == "link":
        other = os.path.join(folder, "other.pem")
        with open(other, "wb") as f:
            f.write(SWAPPED)
        os.symlink(other, path)
    elif kind == "fifo":
        os.mkfifo(path)
    elif kind == "big":
        with open(path, "wb") as f:
            f.write(SWAPPED + b"x" * (5 << 20))


def copy_with_swap(src, dst, kind, folder, answer):
    """Runs the copy with the file swapped right after the first look at its
    kind or size, whichever call makes it (stat, lstat or fstat)."""
    looks = {"done": False}
    for name in ("stat", "lstat", "fstat"):
        real = getattr(os, name)

        def look(*args, _real=real, **kwargs):
            result = _real(*args, **kwargs)
            if not looks["done"]:
                looks["done"] = True
                swap(src, kind, folder)
            return result

        setattr(os, name, look)
    try:
        files.copy_rig_ca(src, dst)
        answer.put(("copied", None))
    except files.Refused as e:
        answer.put(("refused", str(e)))
    except Exception as e:  # noqa: BLE001 - reported to the test
        answer.put(("error", repr(e)))


class SwapInTheGap(unittest.TestCase):
    def test_the_copy_is_what_was_looked_at(self):
        context = multiprocessing.get_context("fork")
        for kind in ("other-file", "link", "fifo", "big"):
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as folder:
                src, dst = os.path.join(folder, "ca.pem"), os.path.join(folder, "copy.pem")
                with open(src, "wb") as f:
                    f.write(ORIGINAL)
                answer = context.Queue()
                child = context.Process(target=copy_with_swap, args=(src, dst, kind, folder, answer))
                child.start()
                child.join(20)
                if child.is_alive():
                    child.kill()
                    child.join()
                    self.fail("the copy waited on the %s swapped in" % kind)
                how, why = answer.get(timeout=5)
                self.assertEqual("copied", how, why)
                with open(dst, "rb") as f:
                    self.assertEqual(ORIGINAL, f.read())
                self.assertEqual(0o600, stat.S_IMODE(os.lstat(dst).st_mode))

    def test_what_is_not_a_small_regular_file_is_refused(self):
        for kind, why in (("link", "is a symbolic link"), ("fifo", "is not a regular file"),
                          ("big", "is larger than 4 MiB")):
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as folder:
                src, dst = os.path.join(folder, "ca.pem"), os.path.join(folder, "copy.pem")
                with open(src, "wb") as f:
                    f.write(ORIGINAL)
                swap(src, kind, folder)
                with self.assertRaises(files.Refused) as refused:
                    files.copy_rig_ca(src, dst)
                self.assertIn(why, str(refused.exception))
                self.assertFalse(os.path.lexists(dst))


if __name__ == "__main__":
    unittest.main()
