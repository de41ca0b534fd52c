export { openBilling, openExternal, RETURN_PATH, runSignInStartup } from './flow';
export { LoadingScreen } from './loading-screen';
export { SignInScreen } from './signin-screen';
