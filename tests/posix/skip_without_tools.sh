# Sourced by a test with the tools it needs as its arguments: where one is missing, the test ends
# with status 77, which CTest counts as skipped, and says why.
for tool in "$@"; do
  command -v "$tool" >/dev/null || {
    echo "skipped: $tool is not installed"
    exit 77
  }
done
