// The site's page registers the service worker that keeps the site's files, so that the drill
// plays again with the network gone. A page without one (the one file from disk, or a site served
// over plain http from elsewhere than this machine) plays as it is, only not offline. The page
// also asks for a newer build, beside the browser's own check; the page never waits for it.
// It registers once the drill has started, so that the page has fetched its files by then and the
// worker's install takes them from the browser's HTTP cache instead of fetching them again.

export function registerServiceWorker() {
  if (!('serviceWorker' in navigator)) {
    return;
  }
  navigator.serviceWorker.register('sw.js')
      .then((registration) => registration.active && registration.update())
      .catch(() => {});
}
