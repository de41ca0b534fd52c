/** The small sign-in page of this cloud, where a person names their e-mail address and allows or declines. */

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);

const STYLE = `
body{font:16px/1.5 system-ui,sans-serif;background:#0b0a09;color:#f3efe8;display:grid;place-items:center;min-height:100vh;margin:0}
main{max-width:420px;padding:32px;border:1px solid #2a2724;border-radius:16px;background:#161412}
h1{font-size:22px;margin:0 0 8px}p{color:#b9b2a7;margin:0 0 20px}
label{display:block;font-size:14px;margin-bottom:6px}
input{width:100%;box-sizing:border-box;padding:10px 12px;border-radius:10px;border:1px solid #3a3632;background:#0b0a09;color:inherit;font:inherit}
.row{display:flex;gap:10px;margin-top:20px}button{flex:1;padding:10px;border-radius:10px;border:0;font:inherit;cursor:pointer}
.allow{background:#6f95ff;color:#0b0a09}.decline{background:#2a2724;color:inherit}.error{color:#ff7a5c}`;

function page(title: string, content: string): string {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>${escapeHtml(title)}</title><style>${STYLE}</style></head><body><main>${content}</main></body></html>`;
}

export function signInPage(loginId: string, email: string, error: string): string {
  return page(
    'Sign in to Marn Cloud',
    `<h1>Sign in to Marn Cloud</h1>
<p>Ulvarion Marn wants to use your workspace. This local cloud signs you in with your e-mail address alone.</p>
<form method="post" action="/auth/login/${encodeURIComponent(loginId)}">
<label for="email">E-mail address</label>
<input id="email" name="email" type="email" autocomplete="email" required maxlength="254" value="${escapeHtml(email)}" autofocus>
${error ? `<p class="error" role="alert">${escapeHtml(error)}</p>` : ''}
<div class="row"><button class="decline" name="decision" value="deny" formnovalidate>Decline</button>
<button class="allow" name="decision" value="allow">Allow</button></div>
</form>`,
  );
}

export function messagePage(title: string, text: string): string {
  return page(title, `<h1>${escapeHtml(title)}</h1><p>${escapeHtml(text)}</p>`);
}
