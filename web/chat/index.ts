// What other parts of the app use of the chat feature. The conversation view is fetched the first
// time a chat is opened.
export const loadChatView = () => import('./chat-view').then((m) => m.ChatView);
export { openDirectChat, sendMessage } from './actions';
export { ApprovalCard } from './approval-card';
export { DirectionIcon, StateBadge } from './call-badges';
export { callStateLabel, callTitle, onCallLine } from './call-texts';
export { ChatAvatar } from './chat-avatar';
export { ChatsPage } from './chats-page';
export { CallDetail, GroupDialog } from './dialogs';
export { LevelBars } from './level-bars';
export { hasLiveBot } from './members';
export { useOpenDirectChat } from './open-chat';
export { useRowContext, type RowContext } from './row-context';
export { StepsList } from './steps-list';
