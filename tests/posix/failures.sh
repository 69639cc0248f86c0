# Sourced by the tests written in shell, which go on past a fault to find the rest, and end with
# `exit $failed`:
#   fail MESSAGE...         says what is wrong, and the test fails
#   has WHAT PATTERN TEXT   says "has WHAT" where TEXT matches the extended PATTERN, else fails
#                           saying "lacks WHAT"
failed=0
fail() {
  echo "$*"
  failed=1
}
has() {
  if grep -Eq -- "$2" <<<"$3"; then
    echo "has $1"
  else
    fail "lacks $1"
  fi
}
