#!/usr/bin/env bash
# Makes a fresh installation folder for running qv as CGI under lighttpd:
#   new-installation.sh FOLDER QV_EXECUTABLE
# qv.cgi and db.cgi link to the one executable; qv.ini and debug.ini hold the
# defaults; tx5/ holds the data root, with the default page templates of
# install/page/ in tx5/page/ (pages already there are kept); lighttpd.conf
# serves the two programs of the folder on 127.0.0.1 at the port given in
# QV_PORT when lighttpd starts. qv.ini's BaseURL names that address with the
# QV_PORT given here (default 8080): links and redirects go there, whatever
# Host a request names. What the script makes is readable by its owner only,
# the account lighttpd and qv run as.
set -euo pipefail
umask 077
FOLDER="$1"
EXECUTABLE="$(readlink -f "$2")"
mkdir -p "$FOLDER"
FOLDER="$(cd "$FOLDER" && pwd)"
for name in data data/personal file session tmp log module res page page/binary; do
  mkdir -p "$FOLDER/tx5/$name"
done
for page in "$(dirname "$(readlink -f "$0")")"/../install/page/*.html; do
  [ -e "$FOLDER/tx5/page/$(basename "$page")" ] || cp "$page" "$FOLDER/tx5/page/"
done
ln -sfn "$EXECUTABLE" "$FOLDER/qv.cgi"
ln -sfn "$EXECUTABLE" "$FOLDER/db.cgi"
# The login cookie's signing key is the installation's own secret.
LOGIN_COOKIE_KEY="$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n' | tr a-f A-F)"
# So are the salts of the session's form key and redirect key: 31 letters
# and digits each.
salt() { head -c 1024 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | cut -c1-31; }
# And the key that seals the mail passwords and tokens: 32 random bytes as
# 64 hexadecimal digits.
MAIL_SECRET_KEY="$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')"
# And the key that signs the companion products' API tokens, the same way.
TX_API_KEY="$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')"
[ -e "$FOLDER/qv.ini" ] || printf '; coding: utf-8\n[Server]\nBaseURL=http://127.0.0.1:%s/\nPostMaxSize=10M\nUploadMaxFileSize=10M\nLoginCookieKey=%s\nFormKeySalt=%s\nRedirectKeySalt=%s\nMailSecretKey=%s\nTXApiKey=%s\n' \
  "${QV_PORT:-8080}" "$LOGIN_COOKIE_KEY" "$(salt)" "$(salt)" "$MAIL_SECRET_KEY" "$TX_API_KEY" > "$FOLDER/qv.ini"
[ -e "$FOLDER/debug.ini" ] || printf '; coding: utf-8\n[Server]\n' > "$FOLDER/debug.ini"
# So are the settings and the data of an installation made before.
chmod 600 "$FOLDER/qv.ini" "$FOLDER/debug.ini"
chmod -R go-rwx "$FOLDER/tx5"
# The first administrator password is made at random inside qv, stored as
# its salted digest only, and shown once on the terminal (standard error, so
# that standard output stays the folder's name); an installation that has
# one keeps it and shows nothing.
env -u REQUEST_METHOD -u X_TARVEX_QUADEN_USER_DIR "$FOLDER/qv.cgi" -x FirstAdminPassword >&2
cat > "$FOLDER/lighttpd.conf" <<CONF
server.modules = ("mod_access", "mod_cgi")
server.bind = "127.0.0.1"
server.port = env.QV_PORT
server.document-root = "$FOLDER"
server.errorlog = "$FOLDER/tx5/log/lighttpd-error.log"
server.pid-file = "$FOLDER/tx5/tmp/lighttpd.pid"
index-file.names = ("qv.cgi")
# Only the two programs are served (and / by its index file): no other file
# of the folder (settings, data, backups, notes) ever goes out.
url.access-deny = ("")
\$HTTP["url"] =~ "^/((qv|db)\\.cgi(/.*)?)?\$" { url.access-deny = () }
cgi.assign = (".cgi" => "")
cgi.execute-x-only = "enable"
CONF
echo "$FOLDER"
