"""The rig's files: its certificates and its servers' configurations."""
import os
import subprocess

import rigproc
from rigproc import Failed


def die(text):
    raise Failed("rig: " + text)


def write_file(path, text, mode=0o600):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW | os.O_CLOEXEC, mode)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def openssl(*args):
    child = rigproc.run(["openssl"] + list(args), 120, "openssl", stderr=subprocess.DEVNULL)
    if child.returncode != 0:
        die("openssl %s failed" % args[0])


def make_certs(d):
    """The rig's CA and the server's certificate for localhost; and peers a
    client must refuse: a certificate for localhost from another CA, and one
    from the rig's CA for another host name (cert, key and CA in one PEM each)."""
    p = lambda name: os.path.join(d, name)  # noqa: E731
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Tessaroval Test CA",
            "-keyout", p("ca.key"), "-out", p("ca.pem"),
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
            "-keyout", p("server.key"), "-out", p("server.csr"))
    write_file(p("server.ext"), "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"), "-CAcreateserial",
            "-days", "30", "-extfile", p("server.ext"), "-out", p("server.crt"))
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "30",
            "-subj", "/CN=Other Test CA", "-keyout", p("other-ca.key"), "-out", p("other-ca.pem"),
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("x509", "-req", "-in", p("server.csr"), "-CA", p("other-ca.pem"), "-CAkey", p("other-ca.key"),
            "-CAcreateserial", "-days", "30", "-extfile", p("server.ext"), "-out", p("wrong-ca.crt"))
    openssl("req", "-new", "-key", p("server.key"), "-subj", "/CN=otherhost.invalid", "-out", p("otherhost.csr"))
    write_file(p("otherhost.ext"),
               "subjectAltName=DNS:otherhost.invalid\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", p("otherhost.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"), "-CAcreateserial",
            "-days", "30", "-extfile", p("otherhost.ext"), "-out", p("wrong-host.crt"))

    def cat(out, *names):
        text = ""
        for name in names:
            with open(p(name)) as f:
                text += f.read()
        write_file(p(out), text)

    cat("server.pem", "server.crt", "server.key", "ca.pem")
    cat("wrong-ca.pem", "wrong-ca.crt", "server.key", "other-ca.pem")
    cat("wrong-host.pem", "wrong-host.crt", "server.key", "ca.pem")
    for name in os.listdir(d):
        if name.endswith(".key"):
            os.chmod(p(name), 0o600)


def ejabberd_config(d, tls_port, plain_port):
    return """hosts:
  - localhost
loglevel: warning
log_rotate_count: 0
certfiles:
  - "{d}/server.pem"
ca_file: "{d}/ca.pem"
acme:
  auto: false
listen:
  - port: {tls}
    ip: "127.0.0.1"
    module: ejabberd_c2s
    tls: true
    max_stanza_size: 1048576
  - port: {plain}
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
  mod_legacy_auth: {{}}
  mod_disco: {{}}
  mod_ping: {{}}
  mod_roster: {{}}
""".format(d=d, tls=tls_port, plain=plain_port)


def tinyproxy_config(port, user, password, tls_port, plain_port):
    return """Port {port}
Listen 127.0.0.1
Bind 127.0.0.1
Timeout 600
MaxClients 64
LogLevel Info
Syslog Off
DisableViaHeader Yes
Allow 127.0.0.1
BasicAuth {user} {password}
ConnectPort {tls}
ConnectPort {plain}
""".format(port=port, user=user, password=password, tls=tls_port, plain=plain_port)
