"""The rig's accounts: the register service its Jabber server's node runs,
and the client that sends it requests."""
import os
import socket
import time

import rigproc
from rigproc import Failed

REGISTER_SOCKET = "register.sock"

# Accounts are added and removed through a small service that the server's
# own node runs once ejabberd has started: it listens on a Unix socket in the
# rig's home folder (mode 0700, the rig's user's, so that only that user and
# root reach it) and takes one request a line:
#   register <user> <password>   add an account (an existing one is an error)
#   replace <user> <password>    add it, making anew one that exists
#   unregister <user>            remove it
#   sync                         write what changed to the server's disk
# each answered by "ok" or "error <why>". Each client here ends its requests
# with "sync": the accounts are on disk before it returns, and a server killed
# right after still has them when it starts again. Passwords reach it through
# the socket, never on a command line, and no Erlang node has to start for it.
REGISTER_SERVICE_ERL = r'''
Host = <<"localhost">>,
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
  end).'''
REGISTER_SERVICE_ERL = REGISTER_SERVICE_ERL.strip()


def register_lines(env_path, verb, lines):
    """Sends "<verb> <line>" for each line to the register service of the
    running rig, then "sync"; fails, with the service's answer, at the first
    that is not "ok". Bounded: a server that does not answer within 120 s
    fails it."""
    home = os.path.join(rigproc.read_env(env_path).get("RIG_DIR", ""), "home")
    requests = [" ".join([verb] + line.split()) for line in lines if line.split()] + ["sync"]
    # The socket's path may be longer than a socket's name holds: it is
    # reached from its folder.
    before = os.open(".", os.O_RDONLY | os.O_CLOEXEC)
    s = socket.socket(socket.AF_UNIX)
    try:
        os.chdir(home)
        s.settimeout(5)
        s.connect(REGISTER_SOCKET)
    except OSError as e:
        s.close()
        raise Failed("rig: cannot reach the server's register service: %s" % e.strerror)
    finally:
        os.fchdir(before)
        os.close(before)
    end = time.monotonic() + 120
    pending = b""
    try:
        s.settimeout(0.2)
        for request in requests:
            s.sendall((request + "\n").encode())
            while b"\n" not in pending:
                rigproc.check()
                if time.monotonic() >= end:
                    raise Failed("rig: no answer from the server")
                try:
                    chunk = s.recv(4096)
                except socket.timeout:
                    continue
                if not chunk:
                    raise Failed("rig: no answer from the server")
                pending += chunk
            answer, _, pending = pending.partition(b"\n")
            answer = answer.decode(errors="replace")
            if answer != "ok":
                raise Failed("rig: " + (answer[len("error "):] if answer.startswith("error ") else
                                        "no answer from the server"))
    finally:
        s.close()
