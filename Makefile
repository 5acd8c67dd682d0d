# Quick start: `make run` and `make test`; both install what is missing first.
.PHONY: deps build run test fuzz

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j"$$(nproc)"

run: build
	@./scripts/run.sh

test: deps
	@./scripts/test.sh

# FUZZ_SECONDS=600 make fuzz: how long each harness runs (default 180).
fuzz: deps
	@./scripts/fuzz.sh

screenshots: deps
	@./scripts/screenshots.sh
