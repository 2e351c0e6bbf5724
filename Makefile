# Front door of the build. Every target first installs what it needs (scripts/install-deps.sh),
# so each works on a fresh Debian 12 machine. The real build is CMake + Ninja under build/.

JOBS ?= $(shell nproc)
TEST_DIR := build/test
RELEASE_DIR := build/release

.PHONY: all deps build test clean

all: build

deps:
	@scripts/install-deps.sh

# Optimised build of everything.
build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYLOFT_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Every suite, in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYLOFT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf build
