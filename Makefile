# make run:  install what is missing, build, start kvel on the demo script.
# make test: install what is missing, build with sanitizers, run every test.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)

.PHONY: all deps build run test clean install examples dist

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kvel examples/demo.vel

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVEL_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every example script written as PDF, PNG and SVG into build/examples/.
examples: build
	mkdir -p $(BUILD)/examples
	for f in examples/*.vel; do n=$$(basename $$f .vel); \
	  $(BUILD)/velrun -o $(BUILD)/examples/$$n.pdf $$f > /dev/null; \
	  $(BUILD)/velrun -o $(BUILD)/examples/$$n.png --dpi 150 $$f > /dev/null; \
	  $(BUILD)/velrun -o $(BUILD)/examples/$$n.svg $$f > /dev/null; \
	done; ls $(BUILD)/examples

# make dist: the distribution disks in dist/ (DISK_SIZE=bytes splits them over several disks).
dist: build
	bash scripts/make-dist $(BUILD) dist $(DISK_SIZE)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) dist
