// The MCP TypeScript SDK's streamable HTTP server behind node's https, for the
// client's interoperability test (tools echo, add and whoami). Two endpoints:
// /json/mcp answers with JSON, /sse/mcp with event streams. GET /drop forgets every session. The chosen
// port is written as "port N" on the first line of standard output.
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import https from "node:https";

import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { z } from "zod";

const [certFile, keyFile] = process.argv.slice(2);
const sessions = new Map();
// Linear's identity look-up asks "whoami" with the new token.
const whoami = {
  viewer: { id: "lin-user", email: "pat@linear.example" },
  organization: { id: "org-1", name: "Acme" },
};

function makeServer() {
  const server = new McpServer({ name: "velmoran-peer", version: "1.0.0" });
  server.registerTool(
    "echo",
    { description: "Says the text back", inputSchema: { text: z.string() } },
    async ({ text }) => ({ content: [{ type: "text", text: `echo: ${text}` }] }),
  );
  server.registerTool(
    "add",
    { description: "Adds two numbers", inputSchema: { a: z.number(), b: z.number() } },
    async ({ a, b }) => ({
      content: [{ type: "text", text: JSON.stringify({ sum: a + b }) }],
      structuredContent: { sum: a + b },
    }),
  );
  server.registerTool(
    "whoami",
    { description: "Says whose token this is", inputSchema: {} },
    async () => ({ content: [{ type: "text", text: JSON.stringify(whoami) }], structuredContent: whoami }),
  );
  // Linear's issue tools, which its sign-in finds listed; nothing calls them here.
  const none = async () => ({ content: [{ type: "text", text: "[]" }], structuredContent: { issues: [] } });
  server.registerTool("list_issues", { description: "Lists issues", inputSchema: { query: z.string().optional(), limit: z.number().optional() } }, none);
  server.registerTool("get_issue", { description: "Gets an issue", inputSchema: { id: z.string() } }, none);
  server.registerTool("list_teams", { description: "Lists teams", inputSchema: { limit: z.number().optional() } }, none);
  server.registerTool("list_issue_statuses", { description: "Lists a team's statuses", inputSchema: { team: z.string() } }, none);
  server.registerTool("create_issue", { description: "Creates an issue", inputSchema: { title: z.string(), team: z.string() } }, none);
  server.registerTool("update_issue", { description: "Changes an issue", inputSchema: { id: z.string(), state: z.string().optional() } }, none);
  server.registerTool("create_comment", { description: "Comments on an issue", inputSchema: { issueId: z.string(), body: z.string() } }, none);
  return server;
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

function refuse(response, status, message) {
  response.writeHead(status, { "content-type": "application/json" });
  response.end(JSON.stringify({ jsonrpc: "2.0", error: { code: -32000, message }, id: null }));
}

const listener = https.createServer(
  { cert: readFileSync(certFile), key: readFileSync(keyFile) },
  async (request, response) => {
    try {
      const path = new URL(request.url, "https://peer").pathname;
      if (request.method === "GET" && path === "/drop") {
        for (const transport of sessions.values()) await transport.close();
        sessions.clear();
        response.writeHead(200);
        response.end("dropped");
        return;
      }
      const json = path === "/json/mcp";
      if (!json && path !== "/sse/mcp") return refuse(response, 404, "Not found");
      if (request.method !== "POST") return refuse(response, 405, "Method not allowed");
      const body = JSON.parse((await readBody(request)) || "null");
      const session = request.headers["mcp-session-id"];
      if (session) {
        const transport = sessions.get(session);
        if (!transport) return refuse(response, 404, "Session not found");
        return await transport.handleRequest(request, response, body);
      }
      if (!body || body.method !== "initialize") return refuse(response, 400, "Bad Request: no session");
      const transport = new StreamableHTTPServerTransport({
        sessionIdGenerator: () => randomUUID(),
        enableJsonResponse: json,
        onsessioninitialized: (id) => sessions.set(id, transport),
      });
      await makeServer().connect(transport);
      await transport.handleRequest(request, response, body);
    } catch (error) {
      if (!response.headersSent) refuse(response, 500, String(error));
    }
  },
);

listener.listen(0, "127.0.0.1", () => {
  process.stdout.write(`port ${listener.address().port}\n`);
});

// The test that started this peer holds its standard input open; when that
// process is gone, so is the reason to serve.
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
