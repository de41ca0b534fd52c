import { test } from "node:test";
import { call, openEvents, signIn, startCloud } from "/work/main/devcloud/test/helpers.ts";
test("dbg", async () => {
  const cloud = await startCloud();
  const s = await signIn(cloud.url);
  const live = await openEvents(cloud.url, s);
  const kim = s.boot.bots.find((b: any) => b.name === "Kim");
  const chat = s.boot.chats.find((c: any) => c.kind === "bot" && c.members.includes(kim.id));
  await call(cloud.url, "POST", `/api/chats/${chat.id}/messages`, { token: s.token, body: { text: "Ruf bitte die Praxis an" } });
  const a = await live.waitFor((e) => e.type === "message.created" && e.message.kind === "approval");
  console.log(a.message.action);
  const r = await call(cloud.url, "POST", `/api/approvals/${a.message.approvalId}`, { token: s.token, body: { decision: "approve" } });
  console.log(r);
  await new Promise((res) => setTimeout(res, 1000));
  console.log(live.events.slice(-12).map((e) => JSON.stringify(e).slice(0, 150)));
  live.close(); await cloud.close();
});
