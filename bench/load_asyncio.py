#!/usr/bin/env python3
"""The yardstick of bench_load: the same TCP checks as the monitor's load run, done by a plain asyncio loop.

N checks of a one-second interval against host:port, at most `limit` connections open at once, each
result written as one line of a text log, for `seconds` seconds. bench_load reads this process's CPU
from /proc and counts the log's lines, as it does for the monitor.

usage: load_asyncio.py HOST PORT N LIMIT SECONDS LOGFILE
"""
import asyncio
import sys
import time


async def check(host, port, timeout):
    start = time.monotonic()
    try:
        _, writer = await asyncio.wait_for(asyncio.open_connection(host, port), timeout)
        writer.close()
        return "Ok", (time.monotonic() - start) * 1000.0
    except (OSError, asyncio.TimeoutError) as e:
        return "No answer: %s" % e, 0.0


async def test(name, host, port, gate, log, stop_at):
    next_run = time.monotonic()
    while next_run < stop_at:
        async with gate:
            status, ms = await check(host, port, 5.0)
        log.write("[%s]\t%s\t%s\t%d ms\n" % (time.strftime("%Y-%m-%d %H:%M:%S"), name, status, ms))
        next_run += 1.0  # the interval counts from the start of the run
        delay = next_run - time.monotonic()
        if delay > 0:
            await asyncio.sleep(delay)
        else:
            next_run = time.monotonic()


async def main():
    host, port, n, limit, seconds, path = sys.argv[1:7]
    stop_at = time.monotonic() + float(seconds)
    gate = asyncio.Semaphore(int(limit))
    with open(path, "w", buffering=1 << 16) as log:
        await asyncio.gather(*(test("t%05d" % i, host, int(port), gate, log, stop_at) for i in range(int(n))))


if __name__ == "__main__":
    asyncio.run(main())
