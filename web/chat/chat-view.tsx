export function ChatView({ chatId }: { chatId: string }) {
  return <div>{chatId}</div>;
}
