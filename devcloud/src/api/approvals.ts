import { ById, DecideApproval } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { memberOf } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { getApproval } from '../data/approvals.ts';
import { getBot } from '../data/bots.ts';
import { visibleChat } from '../data/chats.ts';
import { getMessage } from '../data/messages.ts';
import type { DemoBots, Task } from '../demo/bots.ts';
import { updateMessage } from '../domain/conversation.ts';
import { ApiFailure, forbidden, notFound } from '../http/errors.ts';

export function approvalRoutes(app: App, cloud: Cloud, demo: DemoBots): void {
  const { db } = cloud;

  app.post('/api/approvals/:id', { schema: { params: ById, body: DecideApproval.body } }, async (request, reply) => {
    const member = memberOf(request);
    const approval = getApproval<Task>(db, request.params.id);
    const chat = approval && visibleChat(db, member.workspaceId, member.person.id, approval.chatId);
    const message = approval && getMessage(db, approval.messageId);
    const bot = approval && getBot(db, member.workspaceId, approval.botId);
    if (!approval || !chat || !message || !bot) throw notFound('approval');
    if (message.state !== 'pending') {
      throw new ApiFailure(409, 'already_decided', 'This approval has already been decided.');
    }
    if (message.decider && message.decider !== member.person.id) {
      throw forbidden('Someone else decides this approval.');
    }
    // The number may have changed hands since the card was made; the call goes out through its owner now.
    if (approval.task.kind === 'call' && bot.phone?.ownerId !== member.person.id) {
      throw forbidden('Only the owner of the number approves its calls.');
    }
    if (cloud.clock.now() > approval.expiresAt) {
      // Declined by nobody: pages show it as expired.
      updateMessage(cloud, chat, { ...message, state: 'declined', decidedBy: '' });
      demo.expired(chat, bot);
      throw new ApiFailure(409, 'expired', 'This approval has expired.');
    }
    const approved = request.body.decision === 'approve';
    updateMessage(cloud, chat, { ...message, state: approved ? 'approved' : 'declined', decidedBy: member.person.id });
    demo.decided(chat, bot, approval.task, approved, member.person.id);
    return reply.code(204).send();
  });
}
