const { invoke } = window.__VELKARIS__.core;

let greetInputEl;
let greetMsgEl;

async function greet() {
  // Replies come back verbatim from the host's greet command.
  try {
    greetMsgEl.textContent = await invoke("greet", { name: greetInputEl.value });
  } catch (error) {
    greetMsgEl.textContent = String(error);
  }
}

window.addEventListener("DOMContentLoaded", () => {
  greetInputEl = document.querySelector("#greet-input");
  greetMsgEl = document.querySelector("#greet-msg");
  const form = document.querySelector("#greet-form");
  // The page ships without the form; wire it only where a page provides all three elements.
  if (!form || !greetInputEl || !greetMsgEl) return;
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    greet();
  });
});
