/*
 * Supplies do-nothing handlers, so an application overrides just those it needs, and a forwarding
 * chain for sound. The five-argument audio calls drop the device and tick count, and the
 * three-argument ones go on to audioReceived or audioRequested; each step is virtual, so a
 * subclass can step in at any level.
 */
#include "ofBaseApp.h"

void ofBaseSoundInput::audioIn(float* input, int bufferSize, int nChannels, int, unsigned long long) {
    audioIn(input, bufferSize, nChannels);
}
void ofBaseSoundInput::audioIn(float* input, int bufferSize, int nChannels) {
    audioReceived(input, bufferSize, nChannels);
}
void ofBaseSoundInput::audioReceived(float*, int, int) {}

void ofBaseSoundOutput::audioOut(float* output, int bufferSize, int nChannels, int, unsigned long long) {
    audioOut(output, bufferSize, nChannels);
}
void ofBaseSoundOutput::audioOut(float* output, int bufferSize, int nChannels) {
    audioRequested(output, bufferSize, nChannels);
}
void ofBaseSoundOutput::audioRequested(float*, int, int) {}

void ofBaseApp::windowResized(int, int) {}
void ofBaseApp::keyPressed(int) {}
void ofBaseApp::keyReleased(int) {}
void ofBaseApp::mouseMoved(int, int) {}
void ofBaseApp::mouseDragged(int, int, int) {}
void ofBaseApp::mousePressed(int, int, int) {}
void ofBaseApp::mouseReleased(int, int, int) {}
void ofBaseApp::dragEvent(ofDragInfo) {}
void ofBaseApp::gotMessage(ofMessage) {}
