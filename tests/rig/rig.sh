#!/usr/bin/env bash
# The test rig: real peers on loopback for one test run.
#
#   rig.sh start <env-file>                 start ejabberd, microsocks and tinyproxy
#   rig.sh stop <env-file>                  stop them by pid and remove their folder
#   rig.sh register <env-file> <user> <pw>  add an account to the running server
#   rig.sh unregister <env-file> <user>     remove an account from the running server
#   rig.sh stop-server <env-file>           stop only ejabberd (the rest keeps running)
#   rig.sh start-server <env-file>          start ejabberd again: same ports, spool and accounts
#
# Everything lives in one temporary folder (certificates, config, spool, logs);
# <env-file> describes the running rig as KEY=VALUE lines for the tests.
# Every peer listens on 127.0.0.1 only, on ports chosen for this run.
set -euo pipefail

die() { echo "rig: $*" >&2; exit 1; }

# Free loopback TCP ports, chosen by the kernel.
free_ports() {
  python3 - "$1" <<'PY'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
}

wait_port() { # port seconds pid
  local port=$1 deadline=$((SECONDS + $2)) pid=$3
  while (( SECONDS < deadline )); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Starts a program in its own session with output to a log; prints its pid.
spawn() { # log cmd...
  local log=$1; shift
  setsid "$@" </dev/null >>"$log" 2>&1 &
  echo $!
}

stop_pids() { # pid... : TERM to each process group, KILL whatever is left after 10 s
  local pid alive i
  for pid in "$@"; do
    [ -n "$pid" ] && kill -TERM -- "-$pid" 2>/dev/null || { [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; } || true
  done
  for i in $(seq 100); do
    alive=0
    for pid in "$@"; do [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && return 0
    sleep 0.1
  done
  for pid in "$@"; do
    [ -n "$pid" ] && { kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; }
  done
}

erl_libs() {
  local d
  d=$(ls -d /usr/lib/*/ejabberd-* /usr/lib/ejabberd-* 2>/dev/null | head -n 1) || true
  [ -n "$d" ] || die "ejabberd is not installed"
  dirname "$d"
}

ctl() { # env-file args... : runs an ejabberd_ctl command against the rig's node
  # shellcheck disable=SC1090
  . "$1"; shift
  ERL_LIBS=$(erl_libs) HOME="$RIG_DIR" ERL_CRASH_DUMP="$RIG_DIR/log/ctl_crash.dump" \
    erl -sname "ktctl$$@localhost" -hidden -noinput -setcookie "$RIG_COOKIE" \
      -erl_epmd_port "$RIG_DIST_PORT" -start_epmd false -dist_listen false \
      -s ejabberd_ctl -extra "$RIG_NODE" "$@"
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
  local user_line=""
  [ "$(id -u)" -eq 0 ] && user_line="User nobody
Group nogroup"
  cat > "$1/tinyproxy.conf" <<CONF
$user_line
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

spawn_ejabberd() { # dir node cookie dist-port : prints the pid
  local dir=$1
  ERL_LIBS=$(erl_libs) HOME="$dir" EJABBERD_CONFIG_PATH="$dir/ejabberd.yml" \
    EJABBERD_LOG_PATH="$dir/log/ejabberd.log" ERL_CRASH_DUMP="$dir/log/erl_crash.dump" \
    spawn "$dir/log/erl.out" erl -sname "$2" -noinput -setcookie "$3" \
      -erl_epmd_port "$4" -start_epmd false \
      -kernel inet_dist_use_interface '{127,0,0,1}' \
      -mnesia dir "\"$dir/spool\"" -s ejabberd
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
  kill -0 "$RIG_EJABBERD_PID" 2>/dev/null && die "ejabberd still runs (pid $RIG_EJABBERD_PID)"
  local pid; pid=$(spawn_ejabberd "$RIG_DIR" "$RIG_NODE" "$RIG_COOKIE" "$RIG_DIST_PORT")
  { grep -v '^RIG_EJABBERD_PID=' "$env"; echo "RIG_EJABBERD_PID=$pid"; } > "$env.tmp" && mv -f "$env.tmp" "$env"
  wait_port "$RIG_TLS_PORT" 60 "$pid" || { tail -n 30 "$RIG_DIR/log/erl.out" >&2 || true; die "ejabberd did not start again"; }
  wait_port "$RIG_PLAIN_PORT" 10 "$pid" || die "ejabberd's plain listener did not start again"
}

cmd_start() {
  local env=$1
  [ -f "$env" ] && cmd_stop "$env" || true
  mkdir -p "$(dirname "$env")"

  local dir; dir=$(mktemp -d "${TMPDIR:-/tmp}/ktrig.XXXXXX")
  chmod 755 "$dir"
  mkdir -p "$dir/spool" "$dir/log"
  read -r tls_port plain_port dist_port socks_port http_port <<<"$(free_ports 5)"
  local cookie; cookie=$(openssl rand -hex 16)
  local node="ktrig$dist_port@localhost"
  local socks_user=socksuser socks_pass; socks_pass=$(openssl rand -hex 8)
  local http_user=httpuser http_pass; http_pass=$(openssl rand -hex 8)

  make_certs "$dir"
  write_ejabberd_config "$dir" "$tls_port" "$plain_port"
  write_tinyproxy_config "$dir" "$http_port" "$http_user" "$http_pass" "$tls_port" "$plain_port"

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
RIG_COOKIE=$cookie
RIG_SOCKS_PORT=$socks_port
RIG_SOCKS_USER=$socks_user
RIG_SOCKS_PASS=$socks_pass
RIG_HTTP_PROXY_PORT=$http_port
RIG_HTTP_PROXY_USER=$http_user
RIG_HTTP_PROXY_PASS=$http_pass
ENV

  local ejabberd_pid
  ejabberd_pid=$(spawn_ejabberd "$dir" "$node" "$cookie" "$dist_port")
  echo "RIG_EJABBERD_PID=$ejabberd_pid" >> "$env"

  local socks_pid
  socks_pid=$(spawn "$dir/log/microsocks.log" microsocks -i 127.0.0.1 -p "$socks_port" -u "$socks_user" -P "$socks_pass")
  echo "RIG_SOCKS_PID=$socks_pid" >> "$env"

  local http_pid
  http_pid=$(spawn "$dir/log/tinyproxy.log" tinyproxy -d -c "$dir/tinyproxy.conf")
  echo "RIG_HTTP_PROXY_PID=$http_pid" >> "$env"

  wait_port "$tls_port" 60 "$ejabberd_pid" || { tail -n 30 "$dir/log/erl.out" "$dir/log/ejabberd.log" >&2 || true; die "ejabberd did not start"; }
  wait_port "$plain_port" 10 "$ejabberd_pid" || die "ejabberd's plain listener did not start"
  wait_port "$socks_port" 10 "$socks_pid" || die "microsocks did not start"
  wait_port "$http_port" 10 "$http_pid" || { cat "$dir/log/tinyproxy.log" >&2; die "tinyproxy did not start"; }

  local u
  for u in alice bob kqvserver demo; do
    local pw; pw=$(openssl rand -hex 8)
    ctl "$env" register "$u" localhost "$pw" >/dev/null || die "cannot register $u"
    echo "RIG_ACCOUNT_$(echo "$u" | tr a-z A-Z)=$u:$pw" >> "$env"
  done
  echo "rig: ejabberd on 127.0.0.1:$tls_port (TLS) and :$plain_port (plain), SOCKS5 on :$socks_port, HTTP proxy on :$http_port"
}

cmd_stop() {
  local env=$1
  [ -f "$env" ] || return 0
  local RIG_DIR="" RIG_EJABBERD_PID="" RIG_SOCKS_PID="" RIG_HTTP_PROXY_PID=""
  # shellcheck disable=SC1090
  . "$env"
  stop_pids "$RIG_HTTP_PROXY_PID" "$RIG_SOCKS_PID" "$RIG_EJABBERD_PID"
  case "$RIG_DIR" in
    "${TMPDIR:-/tmp}"/ktrig.*) rm -rf -- "$RIG_DIR" ;;
  esac
  rm -f -- "$env"
}

case "${1:-}" in
  start) [ $# -eq 2 ] || die "usage: rig.sh start <env-file>"; cmd_start "$2" ;;
  stop) [ $# -eq 2 ] || die "usage: rig.sh stop <env-file>"; cmd_stop "$2" ;;
  register) [ $# -eq 4 ] || die "usage: rig.sh register <env-file> <user> <password>"; ctl "$2" register "$3" localhost "$4" ;;
  unregister) [ $# -eq 3 ] || die "usage: rig.sh unregister <env-file> <user>"; ctl "$2" unregister "$3" localhost ;;
  stop-server) [ $# -eq 2 ] || die "usage: rig.sh stop-server <env-file>"; cmd_stop_server "$2" ;;
  start-server) [ $# -eq 2 ] || die "usage: rig.sh start-server <env-file>"; cmd_start_server "$2" ;;
  *) die "usage: rig.sh start|stop|register|unregister|stop-server|start-server <env-file> ..." ;;
esac
