/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly MARN_CLOUD_URL: string;
  readonly MARN_APP_ID: string;
  readonly MARN_HUB_URL: string;
}
