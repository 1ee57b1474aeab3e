#!/usr/bin/env python3
"""A slow link between X clients and an X server, for bench/slow_link.sh.

Listens on a free TCP port of the loopback network above the X display
ports' base, as a display reached over the network is (ssh -X offers its
clients localhost:10), writes the display's name ("127.0.0.1:N") to
DISPLAY_FILE once it accepts, and passes every connection on to the local
display :SERVER, holding back everything by DELAY_MS in each direction, in
order, as a long network link would.

For each connection it counts the waits on the server: the pauses in the
client's sending that an answer from the server ended. A wait is counted
when the client sends again after the server has sent something since the
client's previous bytes, and that something had already reached the client
(it came through the proxy at least DELAY_MS before): the client had
stopped and went on only once the server had spoken. A client that sends
its requests together and then waits for all their replies waits once; one
that asks one question at a time waits for each. Events that come while a
client is still sending do not count, as the client did not wait for them.

Lines in LOG_FILE, the times in seconds of CLOCK_MONOTONIC:
    wait N T          a wait of connection N that ended at T (the client's
                      next bytes arrived)
    connection N: W waits, C bytes from the client, S from the server
                      once connection N has closed

Usage: slow_link_proxy.py SERVER DELAY_MS LOG_FILE DISPLAY_FILE
"""

import asyncio
import signal
import sys
import time

X_SOCKETS = "/tmp/.X11-unix"
# Display n of a host is its TCP port 6000 + n.
X_TCP_PORT_BASE = 6000


class Link:
    """One client connection: two delayed directions and their waits."""

    def __init__(self, number, delay, log):
        self.number = number
        self.delay = delay
        self.log = log
        self.waits = 0
        # When the server first sent something after the client's latest
        # bytes; None while it has not.
        self.answered_at = None
        self.bytes = {"client": 0, "server": 0}

    def arrived(self, side, now):
        if side == "server":
            if self.answered_at is None:
                self.answered_at = now
            return
        if self.answered_at is not None and now >= self.answered_at + self.delay:
            self.waits += 1
            self.write(f"wait {self.number} {now:.6f}\n")
        self.answered_at = None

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
                now = time.monotonic()
                self.bytes[side] += len(data)
                self.arrived(side, now)
                queue.put_nowait((now + self.delay, data))
        except ConnectionError:
            pass
        queue.put_nowait((0, None))
        try:
            await delivery
        except ConnectionError:
            pass

    def write(self, line):
        with open(self.log, "a", encoding="ascii") as log:
            log.write(line)

    def report(self):
        self.write(
            f"connection {self.number}: {self.waits} waits, "
            f"{self.bytes['client']} bytes from the client, "
            f"{self.bytes['server']} from the server\n"
        )


async def serve(server, delay, log, display_file):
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

    # Any free port: the ephemeral ones all lie above the display ports' base.
    # asyncio sends without Nagle's delay, as X clients and servers do.
    listener = await asyncio.start_server(accept, "127.0.0.1", 0)
    port = listener.sockets[0].getsockname()[1]
    with open(display_file, "w", encoding="ascii") as named:
        named.write(f"127.0.0.1:{port - X_TCP_PORT_BASE}\n")
    stop = asyncio.get_running_loop().create_future()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set_result, None)
    try:
        await stop
    finally:
        listener.close()


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    server, delay_ms, log, display_file = sys.argv[1:]
    asyncio.run(serve(int(server), float(delay_ms) / 1000, log, display_file))


if __name__ == "__main__":
    main()
