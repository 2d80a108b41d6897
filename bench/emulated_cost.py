#!/usr/bin/env python3
"""What a frame costs on a processor this machine can only emulate, from instruction counts.

    bench/emulated_cost.py [--mcpu cortex-a72] [--clock-ghz 1.5] ARM64_RENDER [X86_64_RENDER]

Runs delvox-render under qemu-user (qemu-aarch64-static, and qemu-x86_64-static for the x86-64
build, whose emulated processor has SSE2 and no AVX, so its baseline code runs) on one and on two
seconds of 48 kHz noise, stereo and mono, at drive 5.5 and mix 50, with qemu logging every
translated block and every block it runs. The difference between the two runs, over the 48,000
frames between them, is the instructions per frame of the whole render loop (file reading and
writing included, start-up excluded); the x86-64 build's count is the reference. llvm-mca's model
of the named processor then runs 100,000 instructions of the stream as they were executed (branches
as no-ops, addresses as constants) for the cycles they take there, and from those and the clock
the share of one core that an instance takes at 48 kHz. qemu's logs take about 500 MB a second of
stereo audio in a temporary folder.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import wave
import random

RATE = 48000
BLOCK = re.compile(r'^0x([0-9a-f]+):\s+(?:[0-9a-f]{8}\s+|(?:[0-9a-f]{2} )+\s*)(\S.*)$')
MORE_BYTES = re.compile(r'^0x[0-9a-f]+:\s+(?:[0-9a-f]{2} ?)+\s*$')  # the rest of a long x86 instruction
TRACE = re.compile(r'^Trace \d+: \S+ \[[0-9a-f]+/([0-9a-f]+)/')
BRANCH = re.compile(r'^(b|bl|br|blr|ret|cbz|cbnz|tbz|tbnz|b\.\w+|j\w+|call\w*|ret\w*|rep\w* ret\w*)\b')


def executed(log, keep_from=None, keep=0):
    """Instructions executed, from qemu's in_asm and exec,nochain log; with keep_from, also the
    text of `keep` instructions from that position in the stream."""
    blocks, current, first = {}, None, 0
    total, stream = 0, []
    with open(log, errors='replace') as lines:
        for line in lines:
            if line.startswith('IN:'):
                current = []
                continue
            if current is not None:
                match = BLOCK.match(line)
                if match:
                    if not current:
                        first = int(match.group(1), 16)
                    current.append(match.group(2).strip())
                    continue
                if MORE_BYTES.match(line):
                    continue
                if current:
                    blocks[first] = current
                current = None
            match = TRACE.match(line)
            if match:
                block = blocks.get(int(match.group(1), 16), ())
                if keep_from is not None and total + len(block) > keep_from and len(stream) < keep:
                    stream.extend(block[max(0, keep_from - total):])
                total += len(block)
    return total, stream[:keep]


def write_noise(path, seconds, channels):
    generator = random.Random(7)
    with wave.open(path, 'wb') as file:
        file.setnchannels(channels)
        file.setsampwidth(2)
        file.setframerate(RATE)
        frames = bytearray()
        for _ in range(seconds * RATE * channels):
            frames += int(generator.gauss(0, 6000)).to_bytes(2, 'little', signed=True)
        file.writeframes(bytes(frames))


def per_frame(qemu, render, work, channels, stream_for=None):
    counts, stream = [], []
    for seconds in (1, 2):
        source = os.path.join(work, f'in-{channels}-{seconds}.wav')
        if not os.path.exists(source):
            write_noise(source, seconds, channels)
        log = os.path.join(work, 'qemu.log')
        subprocess.run([qemu, '-d', 'in_asm,exec,nochain', '-D', log, render, '-q', '-f', '-p', 'PRE-GAIN=5.5',
                        '-p', 'mix=50', source, os.path.join(work, 'out.wav')], check=True)
        # The slice is taken from the middle of the one-second run, where the render loop runs.
        total, slice_ = executed(log, keep_from=None if seconds == 2 or not stream_for else stream_for[0],
                                 keep=stream_for[1] if stream_for else 0)
        counts.append(total)
        stream = stream or slice_
        os.remove(log)
    return (counts[1] - counts[0]) / RATE, stream


def model_ipc(stream, triple, mcpu, work):
    text = []
    for instruction in stream:
        if BRANCH.match(instruction):
            instruction = 'nop'
        instruction = re.sub(r'^(adrp|adr)\s+(\w+), #0x[0-9a-f]+$', r'mov \2, #0', instruction)
        instruction = re.sub(r'^(ldr\w*)\s+(\w+), #0x[0-9a-f]+$', r'\1 \2, [sp]', instruction)
        text.append(instruction)
    source = os.path.join(work, 'stream.s')
    with open(source, 'w') as file:
        file.write('\n'.join(text) + '\n')
    result = subprocess.run(['llvm-mca', f'-mtriple={triple}', f'-mcpu={mcpu}', '-iterations=1', source],
                            capture_output=True, text=True, check=True)
    return float(re.search(r'^IPC:\s+([0-9.]+)', result.stdout, re.M).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('arm64_render')
    parser.add_argument('x86_64_render', nargs='?')
    parser.add_argument('--mcpu', default='cortex-a72', help="llvm-mca's processor model (default: cortex-a72)")
    parser.add_argument('--clock-ghz', type=float, default=1.5, help='its clock (default 1.5, a Raspberry Pi 4)')
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        for channels, name in ((2, 'stereo'), (1, 'mono')):
            slice_at = 20_000_000 if channels == 2 else 13_000_000
            arm, stream = per_frame('qemu-aarch64-static', options.arm64_render, work, channels, (slice_at, 100_000))
            line = f'{name}: aarch64 {arm:.0f} instructions a frame'
            if options.x86_64_render:
                x86, _ = per_frame('qemu-x86_64-static', options.x86_64_render, work, channels)
                line += f', x86-64 (SSE2) {x86:.0f}; RESULT {name}_aarch64_vs_x86_64={arm / x86:.2f}'
            print(line)
            ipc = model_ipc(stream, 'aarch64', options.mcpu, work)
            cycles = arm / ipc
            share = cycles * RATE / (options.clock_ghz * 1e9)
            print(f'  {options.mcpu} (llvm-mca): IPC {ipc:.2f}, {cycles:.0f} cycles a frame; at {options.clock_ghz} GHz '
                  f'and 48 kHz an instance takes {100 * share:.1f} % of a core ({1 / share:.0f} instances a core)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
