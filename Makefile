# Quick start: `make run` and `make test`; both install what is missing first.
.PHONY: deps configure build run test fuzz screenshots

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Everything: the program, the simulated unit, the tests and the benchmarks.
build: configure
	@cmake --build build -j"$$(nproc)"

run: configure
	@cmake --build build -j"$$(nproc)" --target quorven quorven-sim quorven-cli
	@./scripts/run.sh

test: deps
	@./scripts/test.sh

# FUZZ_SECONDS=600 make fuzz: how long each harness runs (default 180).
fuzz: deps
	@./scripts/fuzz.sh

screenshots: deps
	@./scripts/screenshots.sh
