# Sourced by the screenshot scripts: starts a private virtual X display.
#
#   start_xvfb WORK_DIR WxHxDEPTH
#
# Starts Xvfb on a free display number with its own cookie (kept in
# WORK_DIR), exports DISPLAY and XAUTHORITY, and sets xvfb_pid; the caller
# kills that process when done.
start_xvfb() {
    local work=$1 screen=$2 cookie
    export XAUTHORITY="$work/Xauthority"
    touch "$XAUTHORITY"
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    exec 3>"$work/display"
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 "$screen" -nolisten tcp \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; return 1; }
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    xauth -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
}
