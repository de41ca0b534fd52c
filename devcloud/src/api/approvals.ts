import { asMember } from "../auth/member.ts";
import type { Cloud } from "../cloud.ts";
import { updateMessage } from "../conversation.ts";
import { getBot } from "../data/bots.ts";
import { visibleChat } from "../data/chats.ts";
import { getMessage } from "../data/messages.ts";
import type { DemoBots, Task } from "../demo/bots.ts";
import { ApiFailure, forbidden, notFound } from "../http/errors.ts";
import { noContent } from "../http/request.ts";
import type { Router } from "../http/router.ts";
import { oneOf } from "../http/validate.ts";

interface ApprovalRow {
  message_id: string;
  bot_id: string;
  chat_id: string;
  task: string;
  expires_at: number;
}

export function approvalRoutes(router: Router, cloud: Cloud, demo: DemoBots): void {
  const { db } = cloud;

  router.add(
    "POST",
    "/api/approvals/:id",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const decision = oneOf(body, "decision", ["approve", "decline"] as const);
      const approval = db.prepare("SELECT * FROM approvals WHERE id = ?").get(req.params.id) as ApprovalRow | undefined;
      const chat = approval && visibleChat(db, member.workspaceId, member.person.id, approval.chat_id);
      const message = approval && getMessage(db, approval.message_id);
      const bot = approval && getBot(db, member.workspaceId, approval.bot_id);
      if (!approval || !chat || !message || !bot) throw notFound("approval");
      if (message.state !== "pending") {
        throw new ApiFailure(409, "already_decided", "This approval has already been decided.");
      }
      if (message.decider && message.decider !== member.person.id) {
        throw forbidden("Someone else decides this approval.");
      }
      if (cloud.clock.now() > approval.expires_at) {
        // Declined by nobody: pages show it as expired.
        updateMessage(cloud, chat, { ...message, state: "declined", decidedBy: "" });
        demo.expired(chat, bot);
        throw new ApiFailure(409, "expired", "This approval has expired.");
      }
      const approved = decision === "approve";
      updateMessage(cloud, chat, { ...message, state: approved ? "approved" : "declined", decidedBy: member.person.id });
      demo.decided(chat, bot, JSON.parse(approval.task) as Task, approved);
      return noContent();
    }),
  );
}
