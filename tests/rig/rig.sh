#!/usr/bin/env bash
# The test rig: real peers on loopback for one test run.
#
#   rig.sh start <env-file>                 start ejabberd, microsocks and tinyproxy
#   rig.sh stop <env-file>                  stop them by pid and remove their folder
#   rig.sh register <env-file> <user>       add an account (its password on standard input)
#   rig.sh register-all <env-file>          add accounts ("user password" lines on standard input),
#                                           making anew those that exist
#   rig.sh unregister <env-file> <user>     remove an account from the running server
#   rig.sh stop-server <env-file>           stop only ejabberd (the rest keeps running)
#   rig.sh start-server <env-file>          start ejabberd again: same ports, spool and accounts
#
# Everything lives in one temporary folder (certificates, config, spool, logs),
# mode 0700, owned by the user the rig's servers run as (see rig_procs.sh);
# the Erlang cookie is only in its .erlang.cookie (mode 0400), never on a
# command line. <env-file> describes the running rig as KEY=VALUE lines for the
# tests (mode 0600; it holds the proxies' and accounts' passwords).
# Every peer listens on 127.0.0.1 only, on ports chosen for this run.
set -euo pipefail
umask 077
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
# shellcheck source=rig_procs.sh
. "$here/rig_procs.sh"

die() { echo "rig: $*" >&2; exit 1; }

# Free loopback TCP ports below the kernel's range for outgoing connections,
# so that a connection made meanwhile does not take one before its server binds it.
free_ports() {
  rig_python - "$1" <<'PY2'
import random, socket, sys
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
candidates = list(range(10000, low)) if low > 11000 else list(range(low // 2, low))
random.shuffle(candidates)
ports = []
for port in candidates:
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        ports.append(port)
    except OSError:
        pass
    finally:
        s.close()
    if len(ports) == int(sys.argv[1]):
        break
print(" ".join(str(p) for p in ports))
PY2
}

erl_libs() {
  local d
  d=$(ls -d /usr/lib/*/ejabberd-* /usr/lib/ejabberd-* 2>/dev/null | head -n 1) || true
  [ -n "$d" ] || die "ejabberd is not installed"
  dirname "$d"
}

# Accounts are added and removed through a small service that the server's own
# node runs once ejabberd has started (register_service_erl below): it listens
# on a Unix socket in the rig's home folder (mode 0700, the rig's user's, so
# that only that user and root reach it) and takes one request a line:
#   register <user> <password>   add an account (an existing one is an error)
#   replace <user> <password>    add it, making anew one that exists
#   unregister <user>            remove it
#   sync                         write what changed to the server's disk
# each answered by "ok" or "error <why>". Each client here ends its requests
# with "sync": the accounts are on disk before it returns, and a server killed
# right after still has them when it starts again. Passwords reach it through
# the socket, never on a command line, and no Erlang node has to start for it
# (each takes a second or more).
# The socket appears once the server has started: the start waits for it.
register_socket=register.sock
register_service_erl='Host = <<"localhost">>,
  Why = fun({error, _, _, W}) -> io_lib:format("~ts", [W]); (Other) -> io_lib:format("~p", [Other]) end,
  Add = fun Add(U, P, Anew, Left) ->
    case ejabberd_admin:register(U, Host, P) of
      {ok, _} -> ok;
      {error, conflict, _, _} when Anew, Left > 0 -> ejabberd_admin:unregister(U, Host), Add(U, P, Anew, Left - 1);
      Failed ->
        W = lists:flatten(Why(Failed)),
        case string:find(W, "no_exists") =/= nomatch andalso Left > 0 of
          true -> timer:sleep(500), Add(U, P, Anew, Left - 1);
          false -> {error, ["cannot register ", U, ": ", W]}
        end
    end
  end,
  Answer = fun(Line) ->
    case string:lexemes(string:trim(Line, trailing, "\r\n"), " ") of
      [<<"register">>, U, P] -> Add(U, P, false, 40);
      [<<"replace">>, U, P] -> Add(U, P, true, 40);
      [<<"unregister">>, U] ->
        case ejabberd_admin:unregister(U, Host) of
          {ok, _} -> ok;
          Other -> {error, ["cannot unregister ", U, ": ", Why(Other)]}
        end;
      [<<"sync">>] -> mnesia:sync_log();
      _ -> {error, "unknown request"}
    end
  end,
  Serve = fun Serve(S) ->
    case gen_tcp:recv(S, 0) of
      {ok, Line} ->
        Reply = try Answer(Line) of ok -> "ok"; {error, W} -> ["error ", W]
                catch C:E -> io_lib:format("error ~p:~p", [C, E]) end,
        gen_tcp:send(S, [Reply, "\n"]),
        Serve(S);
      _ -> gen_tcp:close(S)
    end
  end,
  Accept = fun Accept(L) ->
    {ok, S} = gen_tcp:accept(L),
    Pid = spawn(fun() -> receive go -> Serve(S) end end),
    ok = gen_tcp:controlling_process(S, Pid),
    Pid ! go,
    Accept(L)
  end,
  {ok, [[Path]]} = init:get_argument(ktrig_register_socket),
  spawn(fun() ->
    file:delete(Path),
    {ok, L} = gen_tcp:listen(0, [{ifaddr, {local, Path}}, binary, {packet, line}, {active, false}]),
    Accept(L)
  end).'

# Sends "<verb> <line>" for each line of standard input to the register
# service of the rig whose home folder is <home>, then "sync"; fails, with the
# service's answer, at the first that is not "ok". Bounded: a server that does
# not answer within 120 s fails it.
register_client_py='import os, socket, sys
home, verb = sys.argv[1:3]
os.chdir(home)
s = socket.socket(socket.AF_UNIX)
s.settimeout(120)
s.connect(sys.argv[3])
f = s.makefile("rwb")
requests = [" ".join([verb] + line.split()) for line in sys.stdin if line.split()] + ["sync"]
for request in requests:
    f.write((request + "\n").encode())
    f.flush()
    answer = f.readline().decode(errors="replace").rstrip("\n")
    if answer != "ok":
        sys.exit("rig: " + (answer[len("error "):] if answer.startswith("error ") else "no answer from the server"))'

register_lines() { # env-file verb   (lines on standard input)
  # shellcheck disable=SC1090
  . "$1"
  rig_python -c "$register_client_py" "$RIG_DIR/home" "$2" "$register_socket"
}

# Adds an account to the running server (an existing one is an error); the
# password comes on standard input.
register() { # env-file user   (password on standard input)
  local pw
  IFS= read -r pw || die "register: the password comes on standard input"
  printf '%s %s\n' "$2" "$pw" | register_lines "$1" register
}

# Registers accounts ("user password" lines on standard input); an account
# that exists already (an earlier start's) is made anew with the new password.
register_all() { # env-file   ("user password" lines on standard input)
  register_lines "$1" replace
}

unregister() { # env-file user
  printf '%s\n' "$2" | register_lines "$1" unregister
}

make_certs() { # dir
  local d=$1
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Tessaroval Test CA" \
    -keyout "$d/ca.key" -out "$d/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$d/server.key" -out "$d/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$d/server.ext"
  openssl x509 -req -in "$d/server.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial \
    -days 30 -extfile "$d/server.ext" -out "$d/server.crt" 2>/dev/null
  cat "$d/server.crt" "$d/server.key" "$d/ca.pem" > "$d/server.pem"
  # Peers a client must refuse: a certificate for localhost from another CA, and
  # one from the rig's CA for another host name (cert, key and CA in one PEM each).
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -subj "/CN=Other Test CA" \
    -keyout "$d/other-ca.key" -out "$d/other-ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl x509 -req -in "$d/server.csr" -CA "$d/other-ca.pem" -CAkey "$d/other-ca.key" -CAcreateserial \
    -days 30 -extfile "$d/server.ext" -out "$d/wrong-ca.crt" 2>/dev/null
  cat "$d/wrong-ca.crt" "$d/server.key" "$d/other-ca.pem" > "$d/wrong-ca.pem"
  openssl req -new -key "$d/server.key" -subj "/CN=otherhost.invalid" -out "$d/otherhost.csr" 2>/dev/null
  printf 'subjectAltName=DNS:otherhost.invalid\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$d/otherhost.ext"
  openssl x509 -req -in "$d/otherhost.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial \
    -days 30 -extfile "$d/otherhost.ext" -out "$d/wrong-host.crt" 2>/dev/null
  cat "$d/wrong-host.crt" "$d/server.key" "$d/ca.pem" > "$d/wrong-host.pem"
  chmod 600 "$d"/*.key "$d/server.pem" "$d/wrong-ca.pem" "$d/wrong-host.pem"
}

write_ejabberd_config() { # dir tls-port plain-port
  cat > "$1/ejabberd.yml" <<YML
hosts:
  - localhost
loglevel: warning
log_rotate_count: 0
certfiles:
  - "$1/server.pem"
ca_file: "$1/ca.pem"
acme:
  auto: false
listen:
  - port: $2
    ip: "127.0.0.1"
    module: ejabberd_c2s
    tls: true
    max_stanza_size: 1048576
  - port: $3
    ip: "127.0.0.1"
    module: ejabberd_c2s
    max_stanza_size: 1048576
auth_method: internal
auth_password_format: plain
acl:
  local:
    user_regexp: ""
access_rules:
  local:
    allow: local
  c2s:
    allow: all
modules:
  mod_legacy_auth: {}
  mod_disco: {}
  mod_ping: {}
  mod_roster: {}
YML
}

write_tinyproxy_config() { # dir port user pass tls-port plain-port
  cat > "$1/tinyproxy.conf" <<CONF
Port $2
Listen 127.0.0.1
Bind 127.0.0.1
Timeout 600
MaxClients 64
LogLevel Info
Syslog Off
DisableViaHeader Yes
Allow 127.0.0.1
BasicAuth $3 $4
ConnectPort $5
ConnectPort $6
CONF
}

# The schedulers get the largest stack Erlang allows (64 MB each, reserved, not
# used): with the default 1 MB, writing out a stanza nested about 4,000 deep
# overflowed it and ended the whole server, so that any account could stop the
# rig. With it, the listeners' 1 MiB stanza limit comes first. Idle schedulers
# sleep at once rather than spin a while first (+sbwt...): on a machine loaded
# by the whole suite the spinning took CPU time from the other tests. Once
# ejabberd has started, the node runs the register service (see above).
spawn_ejabberd() { # dir node dist-port : prints the pid
  local dir=$1
  rm -f -- "$dir/home/$register_socket"   # an earlier server's
  spawn "$dir/home" "$dir/log/erl.out" \
    env ERL_LIBS="$(erl_libs)" EJABBERD_CONFIG_PATH="$dir/ejabberd.yml" \
      EJABBERD_LOG_PATH="$dir/log/ejabberd.log" ERL_CRASH_DUMP="$dir/log/erl_crash.dump" \
    erl +sss 8192 +sssdcpu 8192 +sssdio 8192 +sbwt none +sbwtdcpu none +sbwtdio none \
      -sname "$2" -noinput -erl_epmd_port "$3" -start_epmd false \
      -kernel inet_dist_use_interface '{127,0,0,1}' \
      -mnesia dir "\"$dir/spool\"" -s ejabberd \
      -ktrig_register_socket "$register_socket" -eval "$register_service_erl"
}

# A server that fails to start ends, and is seen at once; the bound is only for
# one that hangs, and is wide, as the whole suite's load (or a tracer) slows
# the server's start to minutes. Started means its listeners are open and its
# register service listens (its socket appears once ejabberd has started).
wait_ejabberd() { # dir pid tls-port plain-port
  local logs=("$1/log/erl.out" "$1/log/ejabberd.log")
  wait_listener "ejabberd's TLS listener" "$3" "$2" 180 "${logs[@]}" &&
    wait_listener "ejabberd's plain listener" "$4" "$2" 10 "${logs[@]}" || return 1
  local deadline=$((SECONDS + 120))
  until [ -S "$1/home/$register_socket" ]; do
    if ! running "$2" || (( SECONDS >= deadline )); then
      echo "rig: ejabberd did not start its register service" >&2
      show_logs "${logs[@]}"
      return 1
    fi
    rig_pause 0.05
  done
}

# Replaces one KEY=value line of the env file (written whole, then renamed).
set_env() { # env-file key value
  { grep -v "^$2=" "$1" || true; echo "$2=$3"; } > "$1.tmp" && mv -f "$1.tmp" "$1"
}

cmd_stop_server() {
  local env=$1 RIG_EJABBERD_PID=""
  # shellcheck disable=SC1090
  . "$env"
  stop_pids "$RIG_EJABBERD_PID"
}

cmd_start_server() {
  local env=$1
  # shellcheck disable=SC1090
  . "$env"
  session_alive "$RIG_EJABBERD_PID" && die "ejabberd still runs (pid $RIG_EJABBERD_PID)"
  local pid; pid=$(spawn_ejabberd "$RIG_DIR" "$RIG_NODE" "$RIG_DIST_PORT")
  set_env "$env" RIG_EJABBERD_PID "$pid"
  if ! wait_ejabberd "$RIG_DIR" "$pid" "$RIG_TLS_PORT" "$RIG_PLAIN_PORT"; then
    stop_pids "$pid"
    die "ejabberd did not start again"
  fi
}

# A start that fails or is interrupted stops whatever part of the rig it
# started and removes its folder and env file.
start_failed() { # env-file dir
  trap - EXIT
  trap '' INT TERM HUP
  cmd_stop "$1"
  [ -z "$2" ] || rm -rf -- "$2"
}

# The start's exit status when a port it chose was taken before its server
# bound it (another rig starting at the same time chose it too).
readonly kPortTaken=75

listener_failed() {
  [ "$port_taken" = 1 ] && exit "$kPortTaken"
  exit 1
}

# Starts the rig; a start that lost a port to another program is made again
# (it cleaned up after itself) on other ports, up to three times. The start
# runs in the background so that a signal stops it at once, and in order.
start_with_retries() { # env-file
  local attempt child status=0
  for attempt in 1 2 3; do
    cmd_start "$1" &
    child=$!
    trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 130' INT
    trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 143' TERM
    trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 129' HUP
    status=0
    wait "$child" || status=$?
    trap - INT TERM HUP
    [ "$status" -eq "$kPortTaken" ] || return "$status"
    [ "$attempt" -lt 3 ] && echo "rig: a port was taken while the rig started; starting again on other ports" >&2
  done
  return "$status"
}

cmd_start() {
  local env=$1
  [ -f "$env" ] && cmd_stop "$env"
  mkdir -p "$(dirname "$env")"

  # The traps come before the folder, and the folder is made with the
  # signals ignored (mktemp, which takes no time, cannot be ended between
  # making it and naming it): a signal at any moment leaves no folder.
  start_env=$env start_dir=""
  trap 'start_failed "$start_env" "$start_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  start_dir=$(trap '' INT TERM HUP; exec mktemp -d "${TMPDIR:-/tmp}/ktrig.XXXXXX")
  local dir=$start_dir
  mkdir -p "$dir/spool" "$dir/log" "$dir/home"
  read -r tls_port plain_port dist_port socks_port http_port <<<"$(free_ports 5)"
  [ -n "$http_port" ] || die "no free loopback ports"
  local node="ktrig$dist_port@localhost"
  local socks_user=socksuser socks_pass; socks_pass=$(openssl rand -hex 8)
  local http_user=httpuser http_pass; http_pass=$(openssl rand -hex 8)
  openssl rand -hex 16 > "$dir/home/.erlang.cookie"
  chmod 400 "$dir/home/.erlang.cookie"

  make_certs "$dir"
  printf '%s\n' "$socks_pass" > "$dir/socks.pass"
  cc -shared -fPIC -O1 -o "$dir/arg_from_file.so" "$here/arg_from_file.c" ||
    die "cannot compile $here/arg_from_file.c"
  write_ejabberd_config "$dir" "$tls_port" "$plain_port"
  write_tinyproxy_config "$dir" "$http_port" "$http_user" "$http_pass" "$tls_port" "$plain_port"
  # Everything is written; from here on root only reads and removes in there.
  rig_own "$dir"
  rig_as "$dir/home"
  "${RIG_AS[@]}" true 2>/dev/null ||
    die "the rig's servers cannot reach $dir as user $(id -nu "$(rig_ids | cut -d' ' -f1)"): every folder above it must be open to others (o+x); set TMPDIR to such a folder (e.g. /tmp)"

  # Written first, so that stop can clean up whatever part of the start succeeded.
  cat > "$env" <<ENV
RIG_DIR=$dir
RIG_HOST=127.0.0.1
RIG_DOMAIN=localhost
RIG_TLS_PORT=$tls_port
RIG_PLAIN_PORT=$plain_port
RIG_CA_FILE=$dir/ca.pem
RIG_WRONG_CA_PEM=$dir/wrong-ca.pem
RIG_WRONG_HOST_PEM=$dir/wrong-host.pem
RIG_DIST_PORT=$dist_port
RIG_NODE=$node
RIG_SOCKS_PORT=$socks_port
RIG_SOCKS_USER=$socks_user
RIG_SOCKS_PASS=$socks_pass
RIG_HTTP_PROXY_PORT=$http_port
RIG_HTTP_PROXY_USER=$http_user
RIG_HTTP_PROXY_PASS=$http_pass
ENV

  local ejabberd_pid
  ejabberd_pid=$(spawn_ejabberd "$dir" "$node" "$dist_port")
  echo "RIG_EJABBERD_PID=$ejabberd_pid" >> "$env"

  # microsocks takes its password only as an argument: arg_from_file.so hands
  # it the file's line instead, so that no command line ever shows it.
  local socks_pid
  socks_pid=$(spawn "$dir/home" "$dir/log/microsocks.log" \
    env LD_PRELOAD="$dir/arg_from_file.so" \
    microsocks -i 127.0.0.1 -p "$socks_port" -u "$socks_user" -P "@@$dir/socks.pass")
  echo "RIG_SOCKS_PID=$socks_pid" >> "$env"

  local http_pid
  http_pid=$(spawn "$dir/home" "$dir/log/tinyproxy.log" tinyproxy -d -c "$dir/tinyproxy.conf")
  echo "RIG_HTTP_PROXY_PID=$http_pid" >> "$env"

  wait_ejabberd "$dir" "$ejabberd_pid" "$tls_port" "$plain_port" || listener_failed
  wait_listener microsocks "$socks_port" "$socks_pid" 10 "$dir/log/microsocks.log" || listener_failed
  wait_listener tinyproxy "$http_port" "$http_pid" 10 "$dir/log/tinyproxy.log" || listener_failed

  local u pw accounts=""
  for u in alice bob kqvserver demo; do
    pw=$(openssl rand -hex 8)
    accounts+="$u $pw"$'\n'
  done
  printf '%s' "$accounts" | register_all "$env" || die "cannot register the accounts"
  while read -r u pw; do
    echo "RIG_ACCOUNT_${u^^}=$u:$pw" >> "$env"
  done <<<"${accounts%$'\n'}"
  trap - EXIT INT TERM HUP
  echo "rig: ejabberd on 127.0.0.1:$tls_port (TLS) and :$plain_port (plain), SOCKS5 on :$socks_port, HTTP proxy on :$http_port"
}

cmd_stop() {
  local env=$1
  [ -f "$env" ] || return 0
  local RIG_DIR="" RIG_EJABBERD_PID="" RIG_SOCKS_PID="" RIG_HTTP_PROXY_PID=""
  # shellcheck disable=SC1090
  . "$env"
  # The proxies end at once on TERM. The server's orderly stop takes seconds
  # and writes out a spool that goes with the rig's folder: it is killed.
  stop_pids "$RIG_HTTP_PROXY_PID" "$RIG_SOCKS_PID"
  kill_pids "$RIG_EJABBERD_PID"
  case "$RIG_DIR" in
    "${TMPDIR:-/tmp}"/ktrig.*) rm -rf -- "$RIG_DIR" ;;
  esac
  rm -f -- "$env"
}

case "${1:-}" in
  start) [ $# -eq 2 ] || die "usage: rig.sh start <env-file>"; start_with_retries "$2" ;;
  stop) [ $# -eq 2 ] || die "usage: rig.sh stop <env-file>"; cmd_stop "$2" ;;
  register) [ $# -eq 3 ] || die "usage: rig.sh register <env-file> <user> (password on standard input)"; register "$2" "$3" ;;
  register-all) [ $# -eq 2 ] || die "usage: rig.sh register-all <env-file> (\"user password\" lines on standard input)"; register_all "$2" ;;
  unregister) [ $# -eq 3 ] || die "usage: rig.sh unregister <env-file> <user>"; unregister "$2" "$3" ;;
  stop-server) [ $# -eq 2 ] || die "usage: rig.sh stop-server <env-file>"; cmd_stop_server "$2" ;;
  start-server) [ $# -eq 2 ] || die "usage: rig.sh start-server <env-file>"; cmd_start_server "$2" ;;
  *) die "usage: rig.sh start|stop|register|register-all|unregister|stop-server|start-server <env-file> ..." ;;
esac
