// What other parts of the app use of the bots feature: its pages, fetched together the first time one is opened.
const pages = () => import('./pages');
export const loadBotsPage = async () => (await pages()).BotsPage;
export const loadNewBotPage = async () => (await pages()).NewBotPage;
export const loadBotPage = async () => (await pages()).BotPage;
