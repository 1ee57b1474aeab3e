#!/usr/bin/env python3
"""A slow link between X clients and an X server, for bench/slow_link.sh.

Listens as X display :LISTEN (the unix socket /tmp/.X11-unix/XLISTEN) and
passes every connection on to display :SERVER, holding back everything by
DELAY_MS in each direction, in order, as a long network link would. For each
connection it counts the turnarounds: the times the server sent something
after the client had sent something since the server last did. A client that
waits for a reply waits one turnaround, twice the delay; events that arrive
while a client is sending count too, so the count is an upper bound of its
round trips. When a connection closes, one line goes to the log file:
    connection N: T turnarounds, C bytes from the client, S from the server

Usage: slow_link_proxy.py LISTEN SERVER DELAY_MS LOG_FILE
"""

import asyncio
import os
import signal
import sys
import time

X_SOCKETS = "/tmp/.X11-unix"


class Link:
    """One client connection: two delayed directions and their count."""

    def __init__(self, number, delay, log):
        self.number = number
        self.delay = delay
        self.log = log
        self.turnarounds = 0
        self.client_spoke = False
        self.bytes = {"client": 0, "server": 0}

    async def carry(self, side, reader, writer):
        # Chunks in order, each let through DELAY after it arrived.
        queue = asyncio.Queue()

        async def deliver():
            while True:
                due, data = await queue.get()
                if data is None:
                    break
                pause = due - time.monotonic()
                if pause > 0:
                    await asyncio.sleep(pause)
                writer.write(data)
                await writer.drain()
            writer.close()

        delivery = asyncio.ensure_future(deliver())
        try:
            while True:
                data = await reader.read(65536)
                if not data:
                    break
                self.bytes[side] += len(data)
                if side == "client":
                    self.client_spoke = True
                elif self.client_spoke:
                    self.turnarounds += 1
                    self.client_spoke = False
                queue.put_nowait((time.monotonic() + self.delay, data))
        except ConnectionError:
            pass
        queue.put_nowait((0, None))
        try:
            await delivery
        except ConnectionError:
            pass

    def report(self):
        with open(self.log, "a", encoding="ascii") as log:
            log.write(
                f"connection {self.number}: {self.turnarounds} turnarounds, "
                f"{self.bytes['client']} bytes from the client, "
                f"{self.bytes['server']} from the server\n"
            )


async def serve(listen, server, delay, log):
    count = 0

    async def accept(client_reader, client_writer):
        nonlocal count
        count += 1
        link = Link(count, delay, log)
        try:
            server_reader, server_writer = await asyncio.open_unix_connection(
                f"{X_SOCKETS}/X{server}"
            )
            await asyncio.gather(
                link.carry("client", client_reader, server_writer),
                link.carry("server", server_reader, client_writer),
            )
        except asyncio.CancelledError:
            # The proxy is ending with the connection still open.
            return
        link.report()

    path = f"{X_SOCKETS}/X{listen}"
    if os.path.exists(path):
        os.unlink(path)
    listener = await asyncio.start_unix_server(accept, path)
    stop = asyncio.get_running_loop().create_future()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set_result, None)
    try:
        await stop
    finally:
        listener.close()
        os.unlink(path)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    listen, server, delay_ms, log = sys.argv[1:]
    asyncio.run(serve(int(listen), int(server), float(delay_ms) / 1000, log))


if __name__ == "__main__":
    main()
