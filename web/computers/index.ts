// The computers feature: its page, and the live view of one computer that bots' pages embed.
export { ComputersPage } from './computers-page';
export { ComputerPanel, LiveComputerView } from './live-view';
