# Sourced by the demo scripts: starts the stand-in EcoTrace service on a free port and points
# the demo database's service address at it, so a second demo or a test run on this machine
# never shares a port (and a certificate) with this one.
#
#   start_demo_service BIN_DIR DATABASE FOLDER
#
# Leaves the service's process id in DEMO_SERVICE_PID and its address in DEMO_SERVICE_URL; its
# certificate is FOLDER/cert/cert.pem, its requests FOLDER/ecotrace.jsonl, its output
# FOLDER/ecotrace.out. The caller stops it (kill "$DEMO_SERVICE_PID").
start_demo_service() {
    local bin=$1 db=$2 dir=$3 port="" _
    rm -f "$dir/ecotrace.ready"
    "$bin/pcr1-fake-ecotrace" --port 0 --cert-dir "$dir/cert" --record "$dir/ecotrace.jsonl" \
        --ready-file "$dir/ecotrace.ready" >"$dir/ecotrace.out" 2>&1 &
    DEMO_SERVICE_PID=$!
    for _ in $(seq 200); do
        [[ -f $dir/ecotrace.ready ]] && break
        kill -0 "$DEMO_SERVICE_PID" 2>/dev/null || break
        sleep 0.1
    done
    [[ -f $dir/ecotrace.ready ]] && port=$(sed -n 's/^PORT //p' "$dir/ecotrace.ready")
    if [[ -z $port ]]; then
        echo "o serviço EcoTrace de teste não iniciou:" >&2
        cat "$dir/ecotrace.out" >&2
        return 1
    fi
    DEMO_SERVICE_URL=https://127.0.0.1:$port
    local out
    if ! out=$("$bin/pcr1-sql" --bind URL="$DEMO_SERVICE_URL" "$db" \
        "UPDATE VEXOR_MAT.INTEGRACAO_API SET URL = :URL WHERE NOME = 'ECOTRACE'" 2>&1); then
        echo "$out" >&2
        return 1
    fi
}
