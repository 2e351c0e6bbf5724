# Front door of the build. Every target first installs what it needs (scripts/install-deps.sh),
# so each works on a fresh Debian 12 machine. The real build is CMake + Ninja under build/.

JOBS ?= $(shell nproc)
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 600
FUZZERS := pe_image appended_signature
# The variant (cmake/Variant.cmake): `make dist DOWNLOADER_ID=512 SITE_ID=401` builds another
# installer from the same checkout into build/release-<id>-<site> and build/dist-<id>-<site>.
DOWNLOADER_ID ?= 327
SOFTWARE_ID ?= 0
SITE_ID ?= 336
LANGUAGE_ID ?= 1033
PRODUCT_SIZE ?=
PRODUCT_URL ?=
VARIANT_FLAGS := -DWAYLOFT_DOWNLOADER_ID=$(DOWNLOADER_ID) -DWAYLOFT_SOFTWARE_ID=$(SOFTWARE_ID) \
  -DWAYLOFT_SITE_ID=$(SITE_ID) -DWAYLOFT_LANGUAGE_ID=$(LANGUAGE_ID) \
  "-DWAYLOFT_PRODUCT_SIZE=$(PRODUCT_SIZE)" "-DWAYLOFT_PRODUCT_URL=$(PRODUCT_URL)"
ifeq ($(DOWNLOADER_ID)-$(SITE_ID)-$(SOFTWARE_ID)-$(LANGUAGE_ID)-$(PRODUCT_SIZE)-$(PRODUCT_URL),327-336-0-1033--)
RELEASE_DIR := build/release
DIST_DIR := build/dist
else
RELEASE_DIR := build/release-$(DOWNLOADER_ID)-$(SITE_ID)
DIST_DIR := build/dist-$(DOWNLOADER_ID)-$(SITE_ID)
endif
REVIEW_DIR := build/review
WINDOWS_DIR := build/windows
WINDOWS_DEPS := build/windows-deps
WINDOWS_TRIPLET := i686-w64-mingw32
# The suites run the target that ships, i686, under 32-bit Wine, on a kernel that runs 32-bit
# programs; on one that does not, the x86_64 build under 64-bit Wine (scripts/windows-test-triplet.sh,
# asked once, only by the Windows targets). WINDOWS_TEST_TRIPLET=... chooses. Each target has
# its own folder, build/windows-test-i686 or build/windows-test-x86_64.
WINDOWS_TEST_TRIPLET ?= $(eval WINDOWS_TEST_TRIPLET := $$(shell scripts/windows-test-triplet.sh))$(WINDOWS_TEST_TRIPLET)
WINDOWS_TEST_DIR = build/windows-test-$(firstword $(subst -, ,$(WINDOWS_TEST_TRIPLET)))
# What the Windows test build builds (all of it; the Windows demo only the program and its setup).
WINDOWS_TEST_TARGETS ?=
# make demo TARGET=windows: the Windows program under Wine.
TARGET ?= linux
# make demo STAGE_DATA=DIR: the stand-in services serve DIR (say, what scripts/publish-version.sh
# wrote) instead of the build's demo-stage.
STAGE_DATA ?=

# The machine-wide cache of the libraries built from source packages (scripts/library-cache.sh);
# empty: /var/cache/wayloft-build where it can be written, else ~/.cache/wayloft-build.
export WAYLOFT_BUILD_CACHE ?=
# make test-loaded: the processor hogs kept running beside the suites.
LOAD_WORKERS ?= 4

.PHONY: all deps build dist demo figures test test-linux test-loaded test-windows windows-test-build fuzz soak soak-trust soak-trust-windows bench review windows clean

all: build

deps:
	@scripts/install-deps.sh

# Optimised build of everything, with libcurl, tinyxml2 and jsoncpp (built once from Debian's
# source packages), OpenSSL, SQLite and minizip linked into the installer.
build: deps
	JOBS=$(JOBS) dist/build-curl.sh build/dist-deps/curl
	dist/build-small-libs.sh build/dist-deps/small
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYLOFT_TESTS=OFF \
	  -DWAYLOFT_DIST_CURL_PREFIX=$(CURDIR)/build/dist-deps/curl/prefix \
	  -DWAYLOFT_DIST_SMALL_LIBS_PREFIX=$(CURDIR)/build/dist-deps/small/prefix $(VARIANT_FLAGS)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The file users download: build/dist/wayloft-online-setup-<version>-<arch> and SHA256SUMS
# (another variant: build/dist-<id>-<site>/wayloft-online-setup-<id>-<version>-<arch>).
dist: build
	scripts/dist.sh $(RELEASE_DIR) $(DIST_DIR)

# A whole install of the demo product against the stand-in services (scripts/demo.sh): in a
# real window when a display answers, else driven on a private X server with screenshots in
# build/demo/screenshots. TARGET=windows: the Windows program (the Windows test build, i686
# where the kernel runs 32-bit programs) under Wine installs the Windows demo product (scripts/demo-windows.sh, build/demo-windows).
ifeq ($(TARGET),windows)
demo:
	$(MAKE) --no-print-directory windows-test-build JOBS=$(JOBS) WINDOWS_TEST_TRIPLET=$(WINDOWS_TEST_TRIPLET) \
	  WINDOWS_TEST_TARGETS="--target wayloft-online-setup wayloft_host_stage_data"
	scripts/demo-windows.sh $(WINDOWS_TEST_DIR) $(TEST_DIR)
else
demo: dist
	DEMO_NO_BUILD=1 DEMO_INSTALLER="$$(ls $(DIST_DIR)/wayloft-online-setup-*)" STAGE_DATA="$(STAGE_DATA)" \
	  scripts/demo.sh $(RELEASE_DIR)
endif

# Every suite, in a build with AddressSanitizer and UndefinedBehaviorSanitizer. make dist first
# (the distributable's suites and the README's recipes take what it built), then the Linux suites
# (test-linux), then the Windows suites under Wine (test-windows; a machine that cannot set them
# up fails them), each run whatever the others did: every result is listed at the end with its
# time (build/test-logs/times.txt), and any failing fails the target.
test: deps
	@scripts/test-parts.sh build/test-logs \
	  "Distributable" "$(MAKE) --no-print-directory dist JOBS=$(JOBS)" \
	  "Linux suites" "$(MAKE) --no-print-directory test-linux JOBS=$(JOBS)" \
	  "Windows suites" "$(MAKE) --no-print-directory test-windows JOBS=$(JOBS)"

# docs/figures.md from what the last make dist, make windows and make test measured here.
figures:
	scripts/figures.sh

test-linux: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYLOFT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS) --timeout 600

# The Linux suites while LOAD_WORKERS processes (stress, at the suites' own priority) keep both
# cores busy: a suite that passes only on a quiet machine fails here. Built before the load starts.
test-loaded: dist
	@scripts/install-deps.sh loaded
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYLOFT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	scripts/under-load.sh $(LOAD_WORKERS) ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS) --timeout 600

# The signature parsers under libFuzzer with ASan/UBSan (clang), each for FUZZ_SECONDS, one after
# the other in one process; the corpus grows in build/fuzz/corpus. Not part of `make test`.
fuzz: deps
	@scripts/install-deps.sh fuzz
	cmake -S fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$f && \
	  $(FUZZ_DIR)/$${f}_fuzzer -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	    -print_final_stats=1 $(FUZZ_DIR)/corpus/$$f fuzz/seeds/$$f || exit 1; \
	done

# The download engine side by side with curl and aria2c on a local nginx, near and behind the
# shaping proxy (far CDN, the user's line, cuts); BENCH_QUICK=1 for a short pass (never part of `test`);
# then the distributable's size and start-up cost against the unpacked program.
# Long runs of the download engine, not part of `make test` (which runs their short versions):
# 20 kills of the command-line front end at 200 KB/s per connection, none losing a counted byte.
soak: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYLOFT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS) --target download_tests
	WAYLOFT_SOAK_KILLS=20 $(TEST_DIR)/tests/download/download_tests --gtest_filter='KillResume.KillsOnASlowLine*'
# The trust races (tests/install/trust_race_test.cc) run 100 times each: another user swapping
# the private folder, the same user rewriting the checked download; neither may get a byte run.
# Then the Windows races under Wine (soak-trust-windows).
TRUST_RACE_RUNS ?= 100
soak-trust: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYLOFT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS) --target install_tests
	WAYLOFT_TRUST_RACE_RUNS=$(TRUST_RACE_RUNS) $(TEST_DIR)/tests/install/install_tests --gtest_filter='TrustRaceTest.*'
	$(MAKE) --no-print-directory soak-trust-windows JOBS=$(JOBS) TRUST_RACE_RUNS=$(TRUST_RACE_RUNS)
# The Windows races (tests/windows/trust_race_win_test.cc), each watcher a Windows process: writing,
# renaming or deleting the checked setup, swapping its folder, a link put above it. Each run's
# outcome is counted on a "[ counts   ]" line.
WINE_PREFIX := $(CURDIR)/$(WINDOWS_TEST_DIR)/wine-prefix
soak-trust-windows:
	$(MAKE) --no-print-directory windows-test-build JOBS=$(JOBS) WINDOWS_TEST_TARGETS="--target trust_race_tests_win"
	sh tests/windows/wine_run.sh $(WINE_PREFIX) --up
	WAYLOFT_TRUST_RACE_RUNS=$(TRUST_RACE_RUNS) sh tests/windows/wine_run.sh $(WINE_PREFIX) \
	  $(WINDOWS_TEST_DIR)/tests/windows/trust_race_tests_win.exe --gtest_brief=1; \
	  status=$$?; sh tests/windows/wine_run.sh $(WINE_PREFIX) --down; exit $$status

bench: dist
	bench/download/run.sh
	bench/dist/run.sh

# Every page of the installer's window, every message box and the launch-hint window rendered
# headless to PNG in thirteen languages (Arabic mirrored) and once more in English at scale 2,
# into build/review/pictures; texts that do not fit or have no glyph, and a licence cut off by its
# area, are listed and fail the target. The tool comes from the release build, so a review after
# `make demo` or `make dist` compiles almost nothing.
review: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYLOFT_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target wayloft-skin-review
	rm -rf $(REVIEW_DIR)/pictures
	$(RELEASE_DIR)/tools/skin-art/wayloft-skin-review $(REVIEW_DIR)/pictures

# The 32-bit Windows program, build/windows/Wayloft-online-setup.exe, cross-compiled with
# mingw-w64. Its libraries are built once from Debian's source packages into $(WINDOWS_DEPS);
# the skin is zipped (and its pictures painted) by the Linux build. It is signed and checked
# (signature, version, manifest) as the WAYLOFT_SIGN_* settings say, by default with the demo
# certificate: `make windows WINDOWS_SIGN="-DWAYLOFT_SIGN_CERT=chain.pem -DWAYLOFT_SIGN_KEY=key.pem"`.
WINDOWS_SIGN ?=
windows: deps
	@scripts/install-deps.sh windows
	JOBS=$(JOBS) scripts/build-windows-deps.sh $(WINDOWS_TRIPLET) $(WINDOWS_DEPS)
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYLOFT_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target wayloft_skin_files
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAYLOFT_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/MingwToolchain.cmake -DWAYLOFT_MINGW_TRIPLET=$(WINDOWS_TRIPLET) \
	  -DWAYLOFT_WINDOWS_DEPS=$(CURDIR)/$(WINDOWS_DEPS)/$(WINDOWS_TRIPLET)/prefix \
	  -DWAYLOFT_SKIN_ZIP=$(CURDIR)/$(RELEASE_DIR)/skin/wayloft_skin_zip.zip $(WINDOWS_SIGN)
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target wayloft_signed_program
	cp $(WINDOWS_DIR)/src/app/windows/signed/Wayloft-online-setup.exe $(WINDOWS_DIR)/Wayloft-online-setup.exe
	@ls -l $(WINDOWS_DIR)/Wayloft-online-setup.exe

# The suites that need no window, built as Windows programs and run under Wine, one Wine prefix
# in the build tree; those that talk to the stand-in services reach a stage the host runs (the
# Linux test build's).
test-windows: windows-test-build
	ctest --test-dir $(WINDOWS_TEST_DIR) --output-on-failure -j $(JOBS) --timeout 600

# The Windows test build (WINDOWS_TEST_TRIPLET) and what it takes from the Linux test build: the stage, the
# window driver and the zipped skin.
windows-test-build: deps
	@scripts/install-deps.sh windows-tests
	JOBS=$(JOBS) scripts/build-windows-deps.sh $(WINDOWS_TEST_TRIPLET) $(WINDOWS_DEPS) tests
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYLOFT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS) --target stage wayloft-ui-drive wayloft-stamp wayloft-scene-render wayloft_skin_files
	cmake -S . -B $(WINDOWS_TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYLOFT_WINDOWS_PROGRAM=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/MingwToolchain.cmake -DWAYLOFT_MINGW_TRIPLET=$(WINDOWS_TEST_TRIPLET) \
	  -DWAYLOFT_WINDOWS_DEPS=$(CURDIR)/$(WINDOWS_DEPS)/$(WINDOWS_TEST_TRIPLET)/prefix \
	  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(CURDIR)/tests/windows/wine_run.sh;$(CURDIR)/$(WINDOWS_TEST_DIR)/wine-prefix" \
	  -DWAYLOFT_HOST_STAGE=$(CURDIR)/$(TEST_DIR)/tools/stage/stage \
	  -DWAYLOFT_HOST_UI_DRIVE=$(CURDIR)/$(TEST_DIR)/tools/ui-drive/wayloft-ui-drive \
	  -DWAYLOFT_HOST_STAMP=$(CURDIR)/$(TEST_DIR)/tools/stamp/wayloft-stamp \
	  -DWAYLOFT_HOST_SCENE_RENDER=$(CURDIR)/$(TEST_DIR)/tools/skin-art/wayloft-scene-render \
	  -DWAYLOFT_SKIN_ZIP=$(CURDIR)/$(TEST_DIR)/skin/wayloft_skin_zip.zip
	cmake --build $(WINDOWS_TEST_DIR) -j $(JOBS) $(WINDOWS_TEST_TARGETS)

clean:
	rm -rf build
