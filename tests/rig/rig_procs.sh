# shellcheck shell=bash
# The rig's processes for the shell: who they run as and stopping them by
# pid. Sourced by the simulator's sim.sh, tessaroval.sh's test command and
# the shell tests; the rig itself and the run use rigproc.py.
#
# When these scripts run as root, every process of the rig runs as the
# unprivileged user tessaroval-rig (made by scripts/deps.sh), or as nobody when
# that user is missing, so that nothing of the rig holds root. The rig's
# folder then belongs to that user (mode 0700; root still reads it).

RIG_SYSTEM_USER=tessaroval-rig

# Prints "uid gid" of the user the rig's processes run as (looked up once).
RIG_IDS=""
rig_ids() {
  if [ -z "$RIG_IDS" ]; then
    local user=$RIG_SYSTEM_USER
    if [ "$EUID" -ne 0 ]; then
      RIG_IDS="$EUID $(id -g)"
    else
      id -u "$user" >/dev/null 2>&1 || user=nobody
      RIG_IDS="$(id -u "$user") $(id -g "$user")"
    fi
  fi
  echo "$RIG_IDS"
}

# Sets RIG_AS to the command prefix that runs a program as the rig's user with
# a clean environment and <home> as HOME and working folder; VAR=value words
# may follow it. With <signal>, the program also gets that parent-death
# signal (set after the change of user, which would clear it): it ends when
# the shell that runs it ends, however that ends.
rig_as() { # home [signal]
  local uid gid
  rig_ids >/dev/null
  read -r uid gid <<<"$RIG_IDS"
  RIG_AS=()
  if [ "$EUID" -eq 0 ]; then
    RIG_AS=(setpriv --reuid="$uid" --regid="$gid" --clear-groups ${2:+--pdeathsig "$2"} --)
  elif [ -n "${2:-}" ]; then
    RIG_AS=(setpriv --pdeathsig "$2" --)
  fi
  RIG_AS+=(env -i -C "$1" "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$1" "LANG=C.UTF-8")
}

# A process's fields after its name in /proc/<pid>/stat (state, parent,
# group, session...) into the array stat_fields; fails when it is gone. Read
# without starting a program: these checks run often, on loaded machines.
stat_fields=()
read_stat() { # pid
  local line
  { read -r line < "/proc/$1/stat"; } 2>/dev/null || return 1
  read -r -a stat_fields <<<"${line##*) }"
}

# Alive and not a zombie waiting to be reaped.
running() { # pid
  read_stat "$1" && [ "${stat_fields[0]}" != Z ]
}

# Waits <seconds> without starting a program (a "sleep" each time, in loops
# that wait on a loaded machine, takes CPU time from what they wait for): a
# read that times out on a pipe of this shell's own, which nothing writes to,
# opened the first time. Programs started before that do not inherit it. A
# signal with a trap ends the wait at once, as it ends "wait".
RIG_PAUSE_FD=""
rig_pause() { # seconds
  [ -n "$RIG_PAUSE_FD" ] || exec {RIG_PAUSE_FD}<> <(:)
  read -r -t "$1" -u "$RIG_PAUSE_FD" _ || true
}

# Whether <file> holds <text> (a missing file holds nothing): read by the
# shell itself, for waits that look often.
file_holds() { # file text
  local content=""
  { read -r -d '' content < "$1"; } 2>/dev/null || true
  [[ $content == *"$2"* ]]
}

# A session with a member that is not a zombie.
session_alive() { # sid
  ps -o stat= -s "$1" 2>/dev/null | grep -qv '^Z'
}

# The given sessions that have a member left (spawn's pid is its session's id).
live_sessions() { # pid...
  local pid
  for pid in "$@"; do
    [ -n "$pid" ] && { running "$pid" || session_alive "$pid"; } && echo "$pid"
  done
  return 0
}

# Waits until every process of each session is gone; fails after 10 s. The
# sessions' leaders are watched first (read from /proc, no program started):
# the rest of a session is looked for once they are gone.
sessions_end() { # pid...
  local pid i alive
  for i in $(seq 100); do
    alive=0
    for pid in "$@"; do running "$pid" && alive=1; done
    if [ $alive -eq 0 ]; then
      for pid in "$@"; do session_alive "$pid" && alive=1; done
    fi
    [ $alive -eq 0 ] && return 0
    rig_pause 0.1
  done
  return 1
}

# TERM to every process of each session, KILL to whatever of it is left
# after 10 s.
stop_pids() { # pid...
  local pid pids
  pids=$(live_sessions "$@")
  [ -n "$pids" ] || return 0
  for pid in $pids; do pkill -TERM -s "$pid" || true; done
  # shellcheck disable=SC2086
  sessions_end $pids && return 0
  for pid in $pids; do pkill -KILL -s "$pid" || true; done
}

# Every process working in a folder below <dir> (the rig's servers and the
# simulator work in the rig's folder); zombies left out. One find looks at
# every process: a program started for each takes minutes on a loaded machine.
procs_below() { # dir
  local cwd pid
  for cwd in $(find /proc/[0-9]*/cwd -maxdepth 0 -lname "$1/*" 2>/dev/null); do
    pid=${cwd#/proc/}
    pid=${pid%/cwd}
    if running "$pid"; then echo "$pid"; fi
  done
  return 0
}

# Stops whatever still works below <dir>: what an interrupted run left before
# its own cleanup could run. TERM first, KILL to what is left after 10 s.
stop_procs_below() { # dir
  local pids i
  pids=$(procs_below "$1")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null
  for i in $(seq 100); do
    [ -n "$(procs_below "$1")" ] || return 0
    rig_pause 0.1
  done
  pids=$(procs_below "$1")
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
  return 0
}

# Prints the last lines of each log that exists.
show_logs() { # log...
  local log
  for log in "$@"; do
    [ -s "$log" ] || continue
    echo "--- last lines of $log" >&2
    tail -n 20 "$log" >&2
  done
}
