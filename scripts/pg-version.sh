# The PostgreSQL major version the build, the tests and the benchmarks use; sourced by the
# scripts that install or start it. PG_MAJOR= overrides it, PG_BIN= the server's programs.
PG_MAJOR=${PG_MAJOR:-15}
PG_BIN=${PG_BIN:-/usr/lib/postgresql/$PG_MAJOR/bin}
