// The few WebSocket calls the DevTools client needs, on node:http alone, so the tests run on the
// Node.js that Debian 12 ships (18, which has no WebSocket of its own). Text messages only; the
// client masks what it sends, as the protocol asks.
import { request } from 'node:http';
import { randomBytes } from 'node:crypto';

export class TinySocket {
  constructor(url) {
    this.onopen = null;
    this.onerror = null;
    this.onmessage = null;
    this.socket = null;
    this.buffer = Buffer.alloc(0);
    this.parts = [];
    const u = new URL(url);
    const req = request({
      host: u.hostname, port: u.port, path: u.pathname + u.search,
      headers: {
        Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': randomBytes(16).toString('base64'),
      },
    });
    req.on('upgrade', (res, socket, head) => {
      this.socket = socket;
      socket.on('data', (d) => this.receive(d));
      socket.on('error', (e) => this.onerror?.(e));
      if (head.length) this.receive(head);
      this.onopen?.();
    });
    req.on('response', (res) => this.onerror?.(new Error(`no upgrade: HTTP ${res.statusCode}`)));
    req.on('error', (e) => this.onerror?.(e));
    req.end();
  }

  receive(data) {
    this.buffer = Buffer.concat([this.buffer, data]);
    for (;;) {
      const b = this.buffer;
      if (b.length < 2) return;
      const fin = (b[0] & 0x80) !== 0;
      const opcode = b[0] & 0x0f;
      let length = b[1] & 0x7f;
      let at = 2;
      if (length === 126) {
        if (b.length < 4) return;
        length = b.readUInt16BE(2);
        at = 4;
      } else if (length === 127) {
        if (b.length < 10) return;
        length = Number(b.readBigUInt64BE(2));
        at = 10;
      }
      if (b.length < at + length) return;
      const payload = b.subarray(at, at + length);
      this.buffer = b.subarray(at + length);
      if (opcode === 0x8) { this.close(); return; }
      if (opcode === 0x9) { this.frame(0xa, payload); continue; }
      if (opcode === 0x1 || opcode === 0x2 || opcode === 0x0) {
        this.parts.push(Buffer.from(payload));
        if (fin) {
          const text = Buffer.concat(this.parts).toString('utf8');
          this.parts = [];
          this.onmessage?.({ data: text });
        }
      }
    }
  }

  frame(opcode, payload) {
    if (!this.socket || this.socket.destroyed) return;
    const mask = randomBytes(4);
    const n = payload.length;
    const head = n < 126 ? Buffer.from([0x80 | opcode, 0x80 | n])
      : n < 65536 ? Buffer.from([0x80 | opcode, 0x80 | 126, n >> 8, n & 0xff])
      : Buffer.concat([Buffer.from([0x80 | opcode, 0x80 | 127]), (() => {
          const l = Buffer.alloc(8); l.writeBigUInt64BE(BigInt(n)); return l;
        })()]);
    const body = Buffer.from(payload);
    for (let i = 0; i < body.length; ++i) body[i] ^= mask[i & 3];
    this.socket.write(Buffer.concat([head, mask, body]));
  }

  send(text) { this.frame(0x1, Buffer.from(text, 'utf8')); }

  close() {
    if (!this.socket || this.socket.destroyed) return;
    this.frame(0x8, Buffer.alloc(0));
    this.socket.end();
  }
}
