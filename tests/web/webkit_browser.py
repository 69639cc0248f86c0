#!/usr/bin/python3
"""The browser WebKitWebDriver starts for the tests: one WebKitGTK view to a window, its
toolbar-less window the page's own size, with a profile in the folder given (--data-dir), and a
script run at the start of every document, before the page's own, that keeps each breach of the
page's content security policy and each error where the tests read them."""

import argparse
import os
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gtk, WebKit2  # noqa: E402

WATCH = r'''
window.policyViolations = [];
window.pageErrors = [];
document.addEventListener('securitypolicyviolation',
    (event) => window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`));
window.addEventListener('error', (event) => window.pageErrors.push(String(event.message)));
window.addEventListener('unhandledrejection',
    (event) => window.pageErrors.push(String(event.reason?.message ?? event.reason)));
'''

parser = argparse.ArgumentParser()
parser.add_argument('--data-dir', required=True)
parser.add_argument('--width', type=int, default=1024)
parser.add_argument('--height', type=int, default=768)
# The font sizes a learner may set, in CSS pixels.
parser.add_argument('--minimum-font-size', type=int)
parser.add_argument('--default-font-size', type=int)
options, _ = parser.parse_known_args()

profile = options.data_dir
manager = WebKit2.WebsiteDataManager(
    base_data_directory=os.path.join(profile, 'data'),
    base_cache_directory=os.path.join(profile, 'cache'))
context = WebKit2.WebContext(website_data_manager=manager)
context.set_automation_allowed(True)
content = WebKit2.UserContentManager()
content.add_script(
    WebKit2.UserScript.new(WATCH, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                           WebKit2.UserScriptInjectionTime.START, None, None))
settings = WebKit2.Settings()
if options.minimum_font_size:
    settings.set_minimum_font_size(options.minimum_font_size)
if options.default_font_size:
    settings.set_default_font_size(options.default_font_size)
windows = []


def new_view(*_):
    view = WebKit2.WebView(web_context=context, user_content_manager=content, settings=settings,
                           is_controlled_by_automation=True)
    window = Gtk.Window()
    window.set_default_size(options.width, options.height)
    window.add(view)
    view.connect('close', lambda closed: window.destroy())
    window.connect('destroy', lambda gone: forget(window))
    windows.append(window)
    window.show_all()
    return view


# The driver ends the browser with its session.
def forget(window):
    windows.remove(window)


def automation_started(_, session):
    info = WebKit2.ApplicationInfo()
    info.set_name('addition-drill-tests')
    info.set_version(1, 0, 0)
    session.set_application_info(info)
    session.connect('create-web-view', new_view)


context.connect('automation-started', automation_started)
new_view()
Gtk.main()
sys.exit(0)
