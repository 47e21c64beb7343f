"""Copies standard input to a log file that stays under a fixed size.

  bounded_output.py <file> <max-bytes>

Once <file> would grow past <max-bytes>, it becomes <file>.1 (replacing an
older one) and a new <file> is begun, so the two hold at most twice
<max-bytes>: the newest output. Files are private to the user (0600) and
never written through a link. A write that fails (a full disk) is said once;
the input is still read to its end, so that the program writing it is never
stopped by a pipe nobody reads.
"""
import os
import sys

CHUNK = 65536


def open_log(path):
    return os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: bounded_output.py <file> <max-bytes>\n")
        return 2
    path, limit = sys.argv[1], int(sys.argv[2])
    if limit <= 0:
        sys.stderr.write("bounded_output.py: the size must be positive\n")
        return 2
    fd = None
    size = 0
    failed = False
    while True:
        data = os.read(0, CHUNK)
        if not data:
            break
        if failed:
            continue
        try:
            while data:
                if fd is None:
                    fd = open_log(path)
                    size = os.fstat(fd).st_size
                if size >= limit:
                    os.close(fd)
                    fd = None
                    os.replace(path, path + ".1")
                    continue
                part = data[: limit - size]
                written = os.write(fd, part)
                size += written
                data = data[written:]
        except OSError as e:
            failed = True
            try:
                sys.stderr.write("The client's output can no longer be kept in %s: %s\n" % (path, e.strerror))
                sys.stderr.flush()
            except OSError:
                pass  # no terminal left to say it on
    if fd is not None:
        os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
