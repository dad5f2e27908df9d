// A stand-in for the speech relay's web socket, scripted by one JSON
// argument, for the relay socket's tests (plain, or TLS with the test leaf).
// The chosen port is written as "port N" on the first line of standard
// output; then one line per thing the client did:
//   "upgrade <path and query>"     an upgrade request arrived
//   "text <message>"               a text message
//   "binary <bytes> <total bytes>" a binary message
//   "closed <code> <reason>"       the client's close frame
//
// The script's fields, all optional:
//   cert, key      PEM files: serve TLS
//   bearer         the pass the Authorization header must carry (else 401)
//   query          text the upgrade's query must contain (else 400)
//   refuse         answer the upgrade with this status instead of 101
//   bodyBytes      the size of that answer's body
//   silent         never answer the upgrade
//   notHttp        answer the upgrade with bytes that are not HTTP
//   noPong         never answer pings
//   send           messages sent after the client's first message:
//                  {"text": "..."} or {"binary": "<hex>"}; "times": N sends
//                  the text N times over in one message
//   close          then close: {"code": 1000, "reason": "..."}; {"code": null}
//                  closes without a code; {"drop": true} breaks the
//                  connection in the middle of a frame
//   closeAfter     close only once a text message holding this arrives
import { readFileSync } from "node:fs";
import http from "node:http";
import https from "node:https";

import { WebSocketServer } from "ws";

const script = JSON.parse(process.argv[2] ?? "{}") ?? {};
const say = (line) => process.stdout.write(line + "\n");

const server = script.cert
  ? https.createServer({ cert: readFileSync(script.cert), key: readFileSync(script.key) })
  : http.createServer();
const sockets = new WebSocketServer({ noServer: true, autoPong: !script.noPong, maxPayload: 64 << 20 });

server.on("upgrade", (request, socket, head) => {
  say(`upgrade ${request.url}`);
  if (script.silent) return;
  if (script.notHttp) {
    socket.end("SSH-2.0-not-a-web-server\r\n");
    return;
  }
  const refuse = (status) => {
    const body = "x".repeat(script.bodyBytes ?? 0);
    socket.end(`HTTP/1.1 ${status} No\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n${body}`);
  };
  if (script.refuse) return refuse(script.refuse);
  if (script.bearer && request.headers.authorization !== `Bearer ${script.bearer}`) return refuse(401);
  if (script.query && !request.url.includes(script.query)) return refuse(400);
  sockets.handleUpgrade(request, socket, head, (ws) => serve(ws, socket));
});

let total = 0;
function serve(ws, raw) {
  let first = true;
  const close = script.close;
  ws.on("message", (data, isBinary) => {
    if (isBinary) {
      total += data.length;
      say(`binary ${data.length} ${total}`);
    } else {
      say(`text ${data.toString("utf8")}`);
    }
    if (first) {
      first = false;
      for (const message of script.send ?? []) {
        if (message.text !== undefined) ws.send(message.text.repeat(message.times ?? 1));
        else ws.send(Buffer.from(message.binary, "hex"), { binary: true });
      }
    }
    if (!close) return;
    if (!script.closeAfter || (!isBinary && data.toString("utf8").includes(script.closeAfter))) finish();
  });
  ws.on("close", (code, reason) => say(`closed ${code} ${reason.toString("utf8")}`));

  function finish() {
    if (close.drop) {
      // A frame header promising 100 bytes, then nothing.
      raw.write(Buffer.from([0x81, 100, 0x7b]), () => raw.destroy());
    } else if (close.code === null) {
      ws.close();
    } else {
      ws.close(close.code, close.reason ?? "");
    }
  }
}

server.listen(0, "127.0.0.1", () => say(`port ${server.address().port}`));

// The test that started this peer holds its standard input open; when that
// process is gone, so is the reason to serve.
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
