# Quick start: `make run` and `make test`; all of them install what is missing first.
.PHONY: deps configure build run test stress fuzz screenshots package clean

build: configure
	@cmake --build build -j"$$(nproc)" --target all extras

deps:
	@./scripts/install-deps.sh

# A new build tree uses Ninja; an existing one keeps its generator.
configure: deps
	@cmake -S . -B build $$([ -f build/CMakeCache.txt ] || echo -G Ninja) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

run: configure
	@cmake --build build -j"$$(nproc)" --target quorven quorven-sim quorven-cli
	@./scripts/run.sh

test: deps
	@./scripts/test.sh

# The timing drills 5 times each on two loaded processors; BUILD=build picks the tree.
stress: deps
	@./scripts/stress.sh $(BUILD)

# FUZZ_SECONDS=600 make fuzz: how long each harness runs (default 180).
fuzz: deps
	@./scripts/fuzz.sh

screenshots: deps
	@./scripts/screenshots.sh

# build/quorven_<version>_<arch>.deb (cpack would build what is missing on one core)
package: configure
	@cmake --build build -j"$$(nproc)"
	@cmake --build build --target package

# Build products only: configurations and build/run/ (make run's settings) stay.
clean:
	@for dir in build build-asan build-fuzz; do \
	  [ ! -f $$dir/CMakeCache.txt ] || cmake --build $$dir --target clean >/dev/null; \
	done
