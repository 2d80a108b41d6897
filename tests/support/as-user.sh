#!/usr/bin/env bash
# Runs a command as an unprivileged user when called as root, so that the tests see what a user
# sees (a folder only root may write, a file only root may read); as any other user, or with
# DELVOX_TESTS_AS_ROOT=1, it runs the command as it is (--own then does nothing).
#   tests/support/as-user.sh COMMAND [ARGS...]
# The user is delvox-test (a system user made on first use). The environment is kept, HOME too:
# a test that runs a program this way gives it folders that user may write (as-user.sh --own DIR
# hands DIR and what is in it to that user). The folders above the source tree are made
# searchable (o+x, never readable) where they are not, so that the user reaches the build.
set -euo pipefail
user=delvox-test

if [ "$(id -u)" != 0 ] || [ -n "${DELVOX_TESTS_AS_ROOT:-}" ]; then
    [ "${1:-}" = --own ] && exit 0
    exec "$@"
fi

if ! id -u "$user" > /dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$user" 2> /dev/null || id -u "$user" > /dev/null
fi

if [ "${1:-}" = --own ]; then
    shift
    chown -R "$user:$user" "$@"
    exit 0
fi

dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
while [ "$dir" != / ]; do
    if ! setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$dir" 2> /dev/null; then
        chmod o+x "$dir"
    fi
    dir="$(dirname "$dir")"
done

# xvfb-run keeps its cookie in a folder only root may read: the user gets a copy of it.
if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ] &&
    ! setpriv --reuid="$user" --regid="$user" --clear-groups test -r "$XAUTHORITY" 2> /dev/null; then
    cookie="${TMPDIR:-/tmp}/delvox-test-xauth.$(id -u "$user").$(basename "$(dirname "$XAUTHORITY")")"
    # Made under a name of its own, then renamed: tests running at once copy the same cookie.
    install -m 600 -o "$user" -g "$user" "$XAUTHORITY" "$cookie.$$"
    mv -f "$cookie.$$" "$cookie"
    export XAUTHORITY="$cookie"
fi

exec setpriv --reuid="$user" --regid="$user" --init-groups -- env USER="$user" LOGNAME="$user" "$@"
