# Sourced by the page checks: headless chromium opening a page and telling
# whether the page's script finished without a console message.
# Needs $work (the check's scratch folder) and sets fail=1 on a fault.
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
  echo "FAIL: chromium is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# open_page NAME FILE SUFFIX: opens FILE at the address suffix (#...); the
# DOM after the scripts ran goes to $work/dom-NAME.html, the browser's log
# to $work/log-NAME.txt.
open_page() {
  local name=$1 page=$2 suffix=$3
  # The browser wants a writable home for its profile.
  HOME="$work/home" timeout 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile-$name" --enable-logging=stderr --v=0 \
    --dump-dom "file://$page$suffix" >"$work/dom-$name.html" 2>"$work/log-$name.txt"
  if grep -E "CONSOLE|Uncaught" "$work/log-$name.txt" >&2; then
    echo "FAIL ($name): the page wrote to the console" >&2
    fail=1
  fi
  if ! grep -q 'data-ready="1"' "$work/dom-$name.html"; then
    echo "FAIL ($name): the page's script did not finish" >&2
    fail=1
  fi
}
