export function ChatsPage() {
  return <div />;
}
