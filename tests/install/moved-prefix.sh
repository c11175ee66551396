#!/usr/bin/env bash
# Installs the build into a prefix, moves the prefix elsewhere, and runs the program from
# there: the sample database, the screen module, the man page and the bash completion must
# all be found in the moved tree, nothing in the build folder.
#   tests/install/moved-prefix.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/a" >/dev/null
mv "$tmp/a" "$tmp/b"
prefix=$tmp/b
bin=$prefix/bin/tavrinqa
export TAVRINQA_HOME=$tmp/home
mkdir -p "$TAVRINQA_HOME"

for f in bin/tavrinqa lib/tavrinqa/tavrinqa-postgres.so share/tavrinqa/dbdemos.sqlite \
         share/tavrinqa/StandardClasses.txt share/man/man1/tavrinqa.1 share/bash-completion/completions/tavrinqa \
         share/zsh/vendor-completions/_tavrinqa share/fish/vendor_completions.d/tavrinqa.fish \
         share/doc/tavrinqa/README.md; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done

# The sample database is the moved tree's own.
aliases=$("$bin" alias list) || fail "alias list: $?"
grep -qxF "DBDEMOS	SQLITE	PATH=$prefix/share/tavrinqa/dbdemos.sqlite" <<<"$aliases" || fail "DBDEMOS is not the moved tree's: $aliases"
out=$("$bin" datainfo "$source/examples/CustomerOrders.dfm" --print) || fail "datainfo: $?"
grep -qF 'MinAmount : Currency' <<<"$out" || fail "datainfo did not read the sample database: $out"

# The screen module, when this build has one.
if [ -f "$build/tavrinqa-screen.so" ]; then
    [ -f "$prefix/lib/tavrinqa/tavrinqa-screen.so" ] || fail "the screen module is not installed"
    QT_QPA_PLATFORM=offscreen "$bin" preview "$source/examples/Customer.dfm" -o "$tmp/customer.png" || fail "preview: $?"
    [ "$(head -c 8 "$tmp/customer.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "preview wrote no PNG"
fi

# The PostgreSQL module answers (a URI holding a password is refused by libpq's reading of it).
if "$bin" alias add Pg 'postgresql://me:secret@localhost/db' 2>"$tmp/err"; then fail "a password in a URI was taken"; fi
grep -qF 'holds a password' "$tmp/err" || fail "the PostgreSQL module did not answer: $(cat "$tmp/err")"

# The manual page reads, with the exit statuses.
MANWIDTH=80 man -l "$prefix/share/man/man1/tavrinqa.1" 2>/dev/null | grep -q 'EXIT STATUS' || fail "man -l"

# bash completes the verb.
reply=$(bash -c 'source "$1"; COMP_WORDS=(tavrinqa pa); COMP_CWORD=1; _tavrinqa; echo "${COMPREPLY[*]}"' _ \
        "$prefix/share/bash-completion/completions/tavrinqa")
[ "$reply" = parentage ] || fail "bash completion of 'tavrinqa pa': '$reply'"
echo "the moved installation works"
