# Ulvarion Marn — build, run and test. `make run` and `make test` work on a fresh Debian 12 machine.
SHELL := /bin/bash
.DEFAULT_GOAL := build

# Development and test builds talk to the dev cloud; `make release` uses settings.env as it stands.
MARN_CLOUD_URL ?= http://127.0.0.1:8787
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CLOUD_PORT := $(lastword $(subst :, ,$(MARN_CLOUD_URL)))

npm_packages := . contract web devcloud resources/runner/test tests/e2e
npm_stamps := $(foreach p,$(npm_packages),$(p)/node_modules/.package-lock.json)

.PHONY: setup deps web build update-release release package test-package dev cloud run test lint format lint-native format-native test-native test-web test-runner test-cloud test-e2e bench clean

setup: deps $(npm_stamps)

deps:
	@bash scripts/setup-deps.sh

# npm ci only when the lock file changed since the last install.
%/node_modules/.package-lock.json: %/package-lock.json
	npm ci --prefix $* --no-audit --no-fund
	@touch $@

# The repository's own tools (the linter and formatter).
node_modules/.package-lock.json: package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

web: setup
	MARN_CLOUD_URL=$(MARN_CLOUD_URL) npm --prefix web run build

# Development and test builds ask the dev cloud for updates and trust a key of their own, made once
# in the build folder; `make update-release` signs with it.
UPDATE_KEY := $(BUILD_DIR)/update-key
$(UPDATE_KEY)/minisign.pub: | deps
	mkdir -p $(UPDATE_KEY)
	minisign -G -W -p $@ -s $(UPDATE_KEY)/minisign.key >/dev/null

# The test build compiles each library and test program as a few units (a unity build), which reads
# the large GTK and WebKit headers once per unit rather than once for each file; clang-tidy checks
# the same units. `make dev` builds file by file, so a file that misses an include shows there.
build: web $(UPDATE_KEY)/minisign.pub
	cmake -S . -B $(BUILD_DIR) -DMARN_CLOUD_URL=$(MARN_CLOUD_URL) -DMARN_AUTOMATION=ON -DCMAKE_UNITY_BUILD=ON \
	  -DMARN_UPDATE_URL='$(MARN_CLOUD_URL)/updates/{{target}}/{{arch}}/{{current_version}}' \
	  -DMARN_UPDATE_PUBKEY=$$(base64 -w0 $(UPDATE_KEY)/minisign.pub) >/dev/null
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Offers a release on the dev cloud's update server, signed with the build's key:
#   make update-release FILE=path/to/new.AppImage VERSION=0.3.0 [NOTES="what is new"] [BUNDLE=appimage|deb|rpm]
RELEASES_DIR ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/ulvarion-marn-devcloud/releases
update-release: export RELEASE_FILE = $(value FILE)
update-release: export RELEASE_VERSION = $(value VERSION)
update-release: export RELEASE_NOTES = $(value NOTES)
update-release: export RELEASE_BUNDLE = $(value BUNDLE)
update-release: export UPDATE_KEY = $(abspath $(BUILD_DIR))/update-key/minisign.key
update-release: export RELEASES_DIR := $(RELEASES_DIR)
update-release: $(UPDATE_KEY)/minisign.pub
	@bash scripts/publish-update.sh

# A release build with the settings of settings.env. Its front end goes to a folder of its own, so
# web/dist stays the development build that the dev cloud serves as the browser version. Its update
# key is given on every run, so that a key given once (test-package gives the development key) never
# stays in the build's cache. It is a unity build as the test build is:
#   make release [RELEASE_UPDATE_PUBKEY=<base64 of the minisign public key file>]
RELEASE_WEB := $(abspath build-release/web)
release: setup
	set -a && . ./settings.env && set +a && npm --prefix web run build -- --outDir $(RELEASE_WEB)
	set -a && . ./settings.env && set +a && cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
	  -DMARN_AUTOMATION=OFF -DBUILD_TESTING=OFF -DMARN_WEB_DIST=$(RELEASE_WEB) -DMARN_UPDATES="$$MARN_UPDATES" \
	  -DMARN_UPDATE_PUBKEY="$(or $(RELEASE_UPDATE_PUBKEY),$$MARN_UPDATE_PUBKEY)" >/dev/null
	cmake --build build-release -j$(JOBS)

# The release as a .deb and an .rpm in build-release/, both from the one build; and their check:
# lintian, rpmlint, the validators, the same files in both, the .deb installed and started. The
# check's packages trust the development key, so that the install helper they carry works.
package: release
	cd build-release && cpack
test-package: $(UPDATE_KEY)/minisign.pub
	@$(MAKE) --no-print-directory package RELEASE_UPDATE_PUBKEY=$$(base64 -w0 $(UPDATE_KEY)/minisign.pub)
	bash packaging/check-packages.sh build-release/ulvarion-marn_*_amd64.deb build-release/ulvarion-marn-*.x86_64.rpm

# The window on the front end's development server (live reload), against the dev cloud.
DEV_URL := http://127.0.0.1:5190
dev: web
	cmake -S . -B build-dev -DMARN_CLOUD_URL=$(MARN_CLOUD_URL) -DMARN_DEV_URL=$(DEV_URL) -DBUILD_TESTING=OFF >/dev/null
	cmake --build build-dev -j$(JOBS)
	@MARN_CLOUD_PORT=$(CLOUD_PORT) setsid npm --prefix devcloud start & cloud=$$!; \
	MARN_CLOUD_URL=$(MARN_CLOUD_URL) setsid npm --prefix web run dev & vite=$$!; \
	trap 'kill -- -$$cloud -$$vite 2>/dev/null' EXIT; \
	for i in $$(seq 100); do curl -fs -o /dev/null $(DEV_URL)/ && break; sleep 0.2; done; \
	build-dev/ulvarion-marn

cloud: setup
	MARN_CLOUD_PORT=$(CLOUD_PORT) npm --prefix devcloud start

# Starts the dev cloud in the background unless one already answers, then opens the window.
run: build
	@if ! curl -fs -o /dev/null http://127.0.0.1:$(CLOUD_PORT)/auth/config; then \
	  echo "starting the dev cloud on port $(CLOUD_PORT) (log: $(BUILD_DIR)/devcloud.log)"; \
	  MARN_CLOUD_PORT=$(CLOUD_PORT) nohup npm --prefix devcloud start >$(BUILD_DIR)/devcloud.log 2>&1 & \
	  for i in $$(seq 50); do curl -fs -o /dev/null http://127.0.0.1:$(CLOUD_PORT)/auth/config && break; sleep 0.2; done; \
	fi
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec xvfb-run -a -s "-screen 0 1400x900x24" $(BUILD_DIR)/ulvarion-marn; \
	else exec $(BUILD_DIR)/ulvarion-marn; fi

# Every stage in turn, each with its time; the times again at the end. The e2e tests spend much of
# their time waiting on the window and the browser: clang-tidy runs beside them on the cores they
# leave. Its findings do not depend on its pace; tests with time limits (the dev cloud's) run alone.
test:
	@bash scripts/stages.sh build lint test-native test-web test-runner test-cloud test-e2e+lint-native test-package

# Every script, style sheet and JSON file through one linter and formatter.
lint: setup
	node_modules/.bin/biome check .
	node_modules/.bin/tsc -p tsconfig.check.json

format: setup format-native
	node_modules/.bin/biome check --write .

# The C++ sources: clang-format's layout, and clang-tidy's checks (.clang-tidy) on each unit of the
# configured build's compiler database, with its flags, several at once.
native_sources := $(shell git ls-files -- base bench runner shell signin tests update | grep -E '\.(cpp|h)$$')

lint-native:
	@test -f $(BUILD_DIR)/compile_commands.json || { echo "lint-native needs the configured build: make build"; exit 1; }
	clang-format --dry-run --Werror $(native_sources)
	@node scripts/tidy.mjs $(BUILD_DIR) $(JOBS)

format-native:
	clang-format -i $(native_sources)

test-native:
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

test-web:
	npm --prefix web run deps
	npm --prefix web test

# The runner's units run under the machine's Node.js and under Node.js 22, which its image runs and
# the connect sheet asks for; the dev cloud's tests run their runners under Node.js 22.
RUNNER_NODE22 := $(abspath resources/runner/test/node_modules/.bin/node)
test-runner: resources/runner/test/node_modules/.package-lock.json
	cd resources/runner/test && for node in node $(RUNNER_NODE22); do $$node --import tsx --test *.test.mjs || exit 1; done

# The test layers install their packages again when a lock file changed.
test-cloud: contract/node_modules/.package-lock.json devcloud/node_modules/.package-lock.json resources/runner/test/node_modules/.package-lock.json
	npm --prefix devcloud run typecheck
	npm --prefix devcloud run deps
	MARN_RUNNER_NODE=$(RUNNER_NODE22) npm --prefix devcloud test

# Desktop tests need a display: each run gets its own Xvfb.
test-e2e: $(npm_stamps)
	MARN_BUILD_DIR=$(abspath $(BUILD_DIR)) xvfb-run -a -s "-screen 0 1400x900x24" npm --prefix tests/e2e test

bench: build
	cmake --build $(BUILD_DIR) --target bare-window runner_log_bench
	@echo "== startup" && MARN_BUILD_DIR=$(abspath $(BUILD_DIR)) bench/startup/run
	@echo "== runner-log" && MARN_BUILD_DIR=$(abspath $(BUILD_DIR)) bench/runner-log/run.sh
	@echo "== runner-log in the window" && MARN_BUILD_DIR=$(abspath $(BUILD_DIR)) xvfb-run -a -s "-screen 0 1400x900x24" node bench/runner-log/window.mjs
	@echo "== events" && npm --prefix devcloud run --silent bench
	@echo "== store" && node bench/store/run.mjs
	@echo "== chat" && node bench/chat/run.mjs
	@echo "== markdown" && node bench/markdown/run.mjs
	@echo "== bots page" && node bench/bots/run.mjs
	@echo "== live terminal" && node bench/computers/terminal.mjs
	@echo "== remote browser" && node bench/computers/browser.mjs

clean:
	rm -rf $(BUILD_DIR) build-release build-dev web/dist
