# shellcheck shell=bash
# The rig's processes: who they run as, starting them, checking their
# listeners and stopping them by pid. Sourced by rig.sh and sim.sh.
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
# may follow it.
rig_as() { # home
  local uid gid
  rig_ids >/dev/null
  read -r uid gid <<<"$RIG_IDS"
  RIG_AS=()
  if [ "$EUID" -eq 0 ]; then
    RIG_AS=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
  fi
  RIG_AS+=(env -i -C "$1" "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$1" "LANG=C.UTF-8")
}

# Hands a folder that only root has used so far to the rig's user.
rig_own() { # dir
  if [ "$EUID" -eq 0 ]; then
    local uid gid
    rig_ids >/dev/null
    read -r uid gid <<<"$RIG_IDS"
    chown -R "$uid:$gid" -- "$1"
  fi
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

# The session a process belongs to; empty when it is gone.
session_of() { # pid
  read_stat "$1" && echo "${stat_fields[3]}"
  return 0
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

# The Python of the system (scripts/deps.sh installs it), not a wrapper that
# PATH may name first (a version manager's takes a dozen programs to start).
rig_python() { # args...
  if [ -x /usr/bin/python3 ]; then /usr/bin/python3 "$@"; else python3 "$@"; fi
}

# Starts a program as the rig's user in a session of its own (its pid is the
# session's id), its output appended to <log>, which that user opens; prints
# the pid.
spawn() { # home log cmd...
  local home=$1 log=$2; shift 2
  rig_as "$home"
  # shellcheck disable=SC2016
  setsid "${RIG_AS[@]}" sh -c 'exec >>"$0" 2>&1; exec "$@"' "$log" "$@" </dev/null >/dev/null &
  echo $!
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

# KILL to every process of each session at once, for servers whose files go
# with them (nothing they would write out on the way is kept); returns once
# they are gone, or after 10 s.
kill_pids() { # pid...
  local pid pids
  pids=$(live_sessions "$@")
  [ -n "$pids" ] || return 0
  for pid in $pids; do pkill -KILL -s "$pid" || true; done
  # shellcheck disable=SC2086
  sessions_end $pids || true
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

# Whether something listens on 127.0.0.1:<port>: a connection made and
# closed by the shell itself, no program started.
port_open() { # port
  local fd
  { exec {fd}<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
  exec {fd}>&-
}

# Waits until the process <pid> started (its session) listens on <port>.
# Fails when another process holds the port (seen for half a second: ss may
# list a socket made during its scan of /proc without its owner), when the
# process ends, or after <seconds>; says which listener and shows the logs.
# A failure because the port was taken (held by another process, or the logs
# say the address is in use) also sets port_taken=1. Until something listens
# on the port, each look is a connection of the shell's own (see port_open);
# ss names the holder once something does.
port_taken=0
wait_listener() { # name port pid seconds log...
  local name=$1 port=$2 pid=$3 seconds=$4 lines p holder why foreign=0
  local deadline=$((SECONDS + seconds))
  shift 4
  while :; do
    why=""
    lines=""
    if port_open "$port"; then
      lines=$(ss -Hltnp "sport = :$port" 2>/dev/null) || lines=""
    fi
    if [ -n "$lines" ]; then
      holder=""
      for p in $(grep -o 'pid=[0-9]*' <<<"$lines" | cut -d= -f2 | sort -u); do
        [ "$(session_of "$p")" = "$pid" ] && return 0
        holder+="${holder:+, }$(cat "/proc/$p/comm" 2>/dev/null) (pid $p)"
      done
      foreign=$((foreign + 1))
      if [ $foreign -ge 5 ] || ! running "$pid"; then
        why="port $port is held by ${holder:-a process of another user}"
      fi
    else
      foreign=0
    fi
    if [ -z "$why" ]; then
      if ! running "$pid"; then
        why="it ended before listening on port $port"
      elif (( SECONDS >= deadline )); then
        why="it did not listen on port $port within $seconds s"
      else
        rig_pause 0.1
        continue
      fi
    fi
    echo "rig: $name did not start: $why" >&2
    show_logs "$@"
    if [[ $why == *"is held by"* ]] || grep -qsiE 'eaddrinuse|address (already )?in use' "$@"; then
      port_taken=1
    fi
    return 1
  done
}
