#!/usr/bin/env bash
# The test rig's command: real peers on loopback for one test run. The work
# is rig.py's (run with the system's Python, not a wrapper that PATH may name
# first); its text says what each command does:
#
#   rig.sh start|stop|stop-server|start-server <env-file>
#   rig.sh register <env-file> <user>     (password on standard input)
#   rig.sh register-all <env-file>        ("user password" lines on standard input)
#   rig.sh unregister <env-file> <user>
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
python=python3
[ ! -x /usr/bin/python3 ] || python=/usr/bin/python3
exec "$python" "$here/rig.py" "$@"
