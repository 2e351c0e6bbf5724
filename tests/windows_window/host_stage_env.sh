# Sourced by the window tests that talk to the host's stage: its settings exported for the
# program under Wine (the test CA's file named through drive Z:, which Wine maps to /), $ca_file
# for the host's own requests, $control for the stage's control endpoint and stage() to call it.
# Needs $stage_env.
set -a
. "$stage_env"
set +a
ca_file=$WAYLOFT_TLS_CA_FILE
WAYLOFT_TLS_CA_FILE="Z:$(printf %s "$ca_file" | tr / '\\')"
control=$WAYLOFT_TEST_STAGE_HTTPS/_stage
stage() { curl -fsS --cacert "$ca_file" "$@"; }
